// Placeholder until the saved-servers model lands: load and save the list unchanged.
import type { KeyValueStorage, ServersRepository } from '../platform/types';
import type { ServerEntry } from './serverEntry';
import { STORAGE_KEYS } from '../platform/storageKeys';

export function createStorageServersRepository(storage: KeyValueStorage): ServersRepository {
  return {
    async load() {
      const value = await storage.get(STORAGE_KEYS.servers);
      return Array.isArray(value) ? (value as ServerEntry[]) : [];
    },
    async save(list) {
      await storage.set(STORAGE_KEYS.servers, list);
    },
  };
}
