import type { KeyValueStorage } from './types';

/**
 * What the web view's local storage keeps for the origin, keys and values together, counted in
 * bytes of at least one per character: a value longer than this in characters is always refused.
 */
export const STORAGE_KEEPS_AT_MOST_BYTES = 5 * 1024 * 1024;

/** JSON values by key in the web view's persistent storage of the page's origin. */
export function createWebKeyValueStorage(store: Storage = window.localStorage): KeyValueStorage {
  return {
    async get(key) {
      const text = store.getItem(key);
      // Invalid JSON rejects; readers of persisted values decide how to recover.
      return text === null ? null : JSON.parse(text);
    },
    async set(key, value) {
      store.setItem(key, JSON.stringify(value) ?? 'null');
    },
    async remove(key) {
      store.removeItem(key);
    },
  };
}
