import type { KeyValueStorage, ServersRepository } from './types';
import { STORAGE_KEYS } from './storageKeys';

/** The saved servers kept whole under "serversPref" in key/value storage. */
export function createStorageServersRepository(storage: KeyValueStorage): ServersRepository {
  return {
    async load() {
      let value: unknown;
      try {
        value = await storage.get(STORAGE_KEYS.servers);
      } catch {
        console.warn('[servers] stored servers could not be read');
        return [];
      }
      return value;
    },
    async save(list) {
      await storage.set(STORAGE_KEYS.servers, list);
    },
  };
}
