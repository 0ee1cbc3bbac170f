import type { KeyValueStorage, ServersRepository } from './types';
import { STORAGE_KEYS } from './storageKeys';

/** The saved servers kept whole under "serversPref" in key/value storage. */
export function createStorageServersRepository(storage: KeyValueStorage): ServersRepository {
  return {
    async load() {
      // A failed read is thrown, not taken for an empty list: the read-only marks live in it.
      return storage.get(STORAGE_KEYS.servers);
    },
    async save(list) {
      await storage.set(STORAGE_KEYS.servers, list);
    },
  };
}
