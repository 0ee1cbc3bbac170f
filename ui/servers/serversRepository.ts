import type { KeyValueStorage, ServersRepository } from '../platform/types';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { sanitizeServerList } from './serverEntry';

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
      return sanitizeServerList(value);
    },
    async save(list) {
      await storage.set(STORAGE_KEYS.servers, list);
    },
  };
}
