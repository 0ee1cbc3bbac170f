// A setting or list that storage refused is told to the user in the application's dialog, once
// for a burst of failures (one change may write several keys).
import type { Pinia } from 'pinia';
import { translate } from '../i18n/translate';
import { onStorageWriteFailed } from '../platform/persistedValue';
import { useConfirmDialogStore } from './useConfirmDialogStore';

let stopPrevious: (() => void) | null = null;

export function tellStorageWriteFailures(pinia?: Pinia): void {
  stopPrevious?.();
  let showing = false;
  stopPrevious = onStorageWriteFailed(() => {
    if (showing) return;
    showing = true;
    void useConfirmDialogStore(pinia)
      .alert(translate('common.storageWriteFailed'))
      .finally(() => {
        showing = false;
      });
  });
}
