import { defineStore } from 'pinia';
import { ref } from 'vue';

export const useClusterStore = defineStore('cluster', () => {
  /** True while node statistics are being polled. */
  const monitoringEnabled = ref(false);
  return { monitoringEnabled };
});
