// What the cluster view needs from the index catalog: its names and loading it when needed.
import { computed } from 'vue';
import { useClusterDataStore } from '../constructor/useClusterDataStore';

export function useIndexCatalog() {
  const store = useClusterDataStore();
  const names = computed(() => store.indexes.map((entry) => entry.name));
  async function ensureLoaded(): Promise<void> {
    if (!store.catalogLoaded) await store.loadIndexes();
  }
  return { names, ensureLoaded };
}
