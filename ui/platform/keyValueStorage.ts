import type { KeyValueStorage } from './types';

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
