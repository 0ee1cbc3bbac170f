// The platform record and context of the desktop application.
import { createBridgeAppUpdater } from './appUpdater';
import { createBridgeCredentialVault } from './credentialVault';
import { createBridgeDownloadsFiles, type DownloadsFileBridge } from './downloadsFiles';
import { createNativeDownloadsFileBridge } from './nativeBridge';
import type { HostBridge } from './hostBridge';
import { BUILD_REPLY_LIMIT, createBridgeHttpTransport } from './httpTransport';
import { createWebKeyValueStorage } from './keyValueStorage';
import { buildPlatformContext } from './platformContext';
import type { TranslateKey } from '../i18n/messageKeys';
import { saveTextFileToDownloads, type SaveDialogs } from './saveTextFile';
import type { PlatformContext, PlatformRecord } from './types';

/** The program's version, from the build (the repository's VERSION file). */
export const APP_VERSION = __APP_VERSION__;

/** The application's dialogs and catalog, which the platform's questions and prompts go through. */
export interface PlatformDialogs extends SaveDialogs {
  ask(message: string, title: string): Promise<boolean>;
  translate: TranslateKey;
}

export function createNativePlatformRecord(bridge: HostBridge, dialogs: PlatformDialogs): PlatformRecord {
  return {
    id: 'native',
    appVersion: APP_VERSION,
    openExternalUrl: (url) => bridge.openExternal(url),
    confirm: (message, title) => dialogs.ask(message, title ?? ''),
    saveTextFile: (options) => saveTextFileToDownloads(bridge, dialogs, dialogs.translate, options),
  };
}

export function createNativePlatformContext(
  bridge: HostBridge,
  dialogs: PlatformDialogs,
  storage: Storage = window.localStorage,
  downloadsBridge: DownloadsFileBridge = createNativeDownloadsFileBridge(),
): PlatformContext {
  return {
    ...buildPlatformContext(
      createNativePlatformRecord(bridge, dialogs),
      createBridgeHttpTransport(bridge, {
        maxBytes: BUILD_REPLY_LIMIT.maxBytes,
        tooLargeText: (megabytes) => dialogs.translate('common.replyTooLarge', { size: megabytes }),
      }),
      createWebKeyValueStorage(storage),
      createBridgeCredentialVault(bridge),
    ),
    downloads: createBridgeDownloadsFiles(downloadsBridge),
    updater: createBridgeAppUpdater(bridge),
  };
}
