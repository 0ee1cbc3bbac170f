import { shallowRef, type ShallowRef } from 'vue';
import { persistedValue } from '../platform/persistedValue';

export interface PersistedState<T> {
  value: Readonly<ShallowRef<T>>;
  /** Reads the stored value; a value set before the read ends wins over it. */
  load(): Promise<void>;
  /** Shows `next` at once and writes it; false when the write failed (the failure is reported). */
  set(next: T): Promise<boolean>;
}

/**
 * A stored preference as a ref. The shown value is the user's latest choice even when storage
 * refuses it: the choice holds for this session, and the user is told it was not kept.
 */
export function usePersistedState<T>(key: string, read: (raw: unknown) => T, tag: string): PersistedState<T> {
  const stored = persistedValue(key, read, tag);
  const value = shallowRef<T>(read(null));
  let changes = 0;

  async function load() {
    const before = changes;
    const loaded = await stored.load();
    if (changes === before) value.value = loaded;
  }

  async function set(next: T) {
    changes++;
    value.value = next;
    return stored.save(next);
  }

  return { value, load, set };
}
