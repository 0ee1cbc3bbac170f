import { describe, expect, it, vi } from 'vitest';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import { reportStorageWriteFailure } from '../platform/persistedValue';
import { setupStoreTest } from '../test/mountWithApp';
import { useLocaleStore } from '../i18n/useLocaleStore';
import { tellStorageWriteFailures } from './storageFailureNotice';
import { useConfirmDialogStore } from './useConfirmDialogStore';

describe('storage write failures', () => {
  it('keep the chosen language for the session and tell the user once per burst', async () => {
    const storage = createMemoryStorage();
    storage.set = () => Promise.reject(new DOMException('full', 'QuotaExceededError'));
    const { pinia } = setupStoreTest(createMemoryPlatformContext({ storage }));
    tellStorageWriteFailures(pinia);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const dialog = useConfirmDialogStore();
    const alert = vi.spyOn(dialog, 'alert');

    expect(await useLocaleStore().setLocale('en')).toBe(true);
    reportStorageWriteFailure('test', 'other', new Error('full'));
    expect(alert).toHaveBeenCalledTimes(1);
    expect([dialog.visible, dialog.mode, dialog.message]).toEqual([
      true,
      'alert',
      "This change could not be saved: the app's storage refused it. It applies until the app closes.",
    ]);
    expect(useLocaleStore().locale).toBe('en');
    dialog.confirm();
    vi.restoreAllMocks();
  });
});
