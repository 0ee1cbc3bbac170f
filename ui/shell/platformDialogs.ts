// The shell's modal dialog and the message catalog, handed to the platform at start-up so that its
// confirmations and file-name prompts appear in the application's own dialog.
import { translate } from '../i18n/translate';
import type { PlatformDialogs } from '../platform/nativePlatform';
import { useConfirmDialogStore } from './useConfirmDialogStore';

export function shellDialogs(): PlatformDialogs {
  return {
    ask: (message, title) => useConfirmDialogStore().ask(message, title),
    alert: (message, title) => useConfirmDialogStore().alert(message, title),
    prompt: (message, title, initial) => useConfirmDialogStore().prompt(message, title, initial),
    translate,
  };
}
