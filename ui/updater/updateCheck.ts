import type { PlatformContext } from '../platform/types';
import { getPlatformContext } from '../platform/platformContext';
import { useDesktopUpdaterStore } from './useDesktopUpdaterStore';

/**
 * Asks the host once whether a newer release exists and offers it. Failures only reach the
 * developer console; nothing is shown and the check is not repeated.
 */
export async function runUpdateCheck(
  context: PlatformContext = getPlatformContext(),
  store = useDesktopUpdaterStore(),
): Promise<void> {
  const updater = context.updater;
  if (!updater) return;
  try {
    const update = await updater.checkForUpdate();
    if (!update) return;
    console.info('[updater] update available:', update.version);
    store.offer(update.version, async () => {
      await updater.downloadAndInstallUpdate(update.rid);
      await updater.restartApp();
    });
  } catch (error) {
    console.warn('[updater] check failed', error);
  }
}
