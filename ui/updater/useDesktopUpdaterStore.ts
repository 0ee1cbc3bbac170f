import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { HostOperationError } from '../platform/appUpdater';

/** Downloads and installs the offered release, then restarts. */
export type InstallAction = () => Promise<void>;

/** The detail shown for failures whose own text is not for the user (every host failure). */
export const UPDATE_FAILED_DETAIL = 'update failed';

/** The detail of a failed install: the interface's own message, or the fixed text. */
export function installFailureDetail(error: unknown): string {
  if (error instanceof Error && !(error instanceof HostOperationError) && error.message) return error.message;
  return UPDATE_FAILED_DETAIL;
}

export const useDesktopUpdaterStore = defineStore('desktopUpdater', () => {
  const version = ref('');
  /** True while the update offer banner is on screen. */
  const visible = ref(false);
  const installing = ref(false);
  const error = ref<string | null>(null);
  const busy = computed(() => installing.value);
  const pendingAction = shallowRef<InstallAction | null>(null);

  function offer(offeredVersion: string, action: InstallAction): void {
    version.value = offeredVersion;
    pendingAction.value = action;
    error.value = null;
    installing.value = false;
    visible.value = true;
  }

  function later(): void {
    visible.value = false;
    installing.value = false;
    error.value = null;
    pendingAction.value = null;
  }

  async function install(): Promise<void> {
    const action = pendingAction.value;
    if (!action || installing.value) return;
    installing.value = true;
    error.value = null;
    try {
      // On success the program restarts; until then the banner stays busy.
      await action();
    } catch (failure) {
      console.warn('[updater] install failed', failure);
      // A Later pressed meanwhile has dropped the offer: nothing to report then.
      if (pendingAction.value !== action) return;
      error.value = installFailureDetail(failure);
      installing.value = false;
    }
  }

  return { version, visible, installing, error, busy, offer, later, install };
});
