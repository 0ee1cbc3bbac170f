import { STORAGE_KEYS } from './storageKeys';
import type { KeyValueStorage } from './types';

interface RandomSource {
  randomUUID?: () => string;
  getRandomValues?: (bytes: Uint8Array) => Uint8Array;
}

/** A new random id: a v4 UUID, else 32 random hex digits, else time and a pseudo-random fraction. */
export function makeDeviceId(random: RandomSource | undefined = globalThis.crypto): string {
  if (typeof random?.randomUUID === 'function') return random.randomUUID();
  if (typeof random?.getRandomValues === 'function') {
    const bytes = random.getRandomValues(new Uint8Array(16));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  const fraction = Math.random().toString(16).slice(2).padEnd(16, '0').slice(0, 16);
  return `${Date.now().toString(16)}-${fraction}`;
}

/** The installation's device id: read once stored, otherwise made and stored. */
export async function deviceId(storage: KeyValueStorage, random?: RandomSource): Promise<string> {
  let stored: unknown = null;
  try {
    stored = await storage.get(STORAGE_KEYS.deviceId);
  } catch {
    // An unreadable stored value is replaced below.
  }
  if (typeof stored === 'string' && stored.trim() !== '') return stored;
  const id = makeDeviceId(random ?? globalThis.crypto);
  await storage.set(STORAGE_KEYS.deviceId, id);
  return id;
}
