import { defineStore } from 'pinia';
import { ref } from 'vue';

export const useDesktopUpdaterStore = defineStore('desktopUpdater', () => {
  /** True while the update offer banner is on screen. */
  const visible = ref(false);
  return { visible };
});
