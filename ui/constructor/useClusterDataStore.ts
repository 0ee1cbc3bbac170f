import { defineStore } from 'pinia';

/** The index and alias catalog of the connected cluster. */
export const useClusterDataStore = defineStore('cluster-data', () => {
  /** Loads the catalog of the connected cluster. */
  async function loadIndexes(): Promise<void> {}

  /** Forgets the catalog, after a failed connection attempt. */
  function reset(): void {}

  return { loadIndexes, reset };
});
