// The start of a session: the saved servers are read, then the last host is connected again.
import type { Pinia } from 'pinia';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useServersStore } from '../servers/useServersStore';

export async function restoreSession(pinia?: Pinia): Promise<void> {
  try {
    await useServersStore(pinia).load();
  } catch (error) {
    console.warn('[servers] saved servers could not be loaded', error);
  }
  await useConnectionStore(pinia).restoreLastHost();
}
