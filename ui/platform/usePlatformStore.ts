import { defineStore } from 'pinia';
import { computed } from 'vue';
import { getPlatformContext } from './platformContext';

/** Read-only view of the registered platform for stores and views. */
export const usePlatformStore = defineStore('platform', () => {
  const ctx = getPlatformContext();
  const context = computed(() => ctx);
  const platformId = computed(() => ctx.platform.id);
  const appVersion = computed(() => ctx.platform.appVersion);
  return { context, platformId, appVersion };
});
