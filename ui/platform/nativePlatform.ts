// The platform record and context of the desktop application.
import { useConfirmDialogStore } from '../shell/useConfirmDialogStore';
import { translate } from '../i18n/translate';
import { createBridgeAppUpdater } from './appUpdater';
import { createBridgeCredentialVault } from './credentialVault';
import type { HostBridge } from './hostBridge';
import { createBridgeHttpTransport } from './httpTransport';
import { createWebKeyValueStorage } from './keyValueStorage';
import { buildPlatformContext } from './platformContext';
import { saveTextFileToDownloads } from './saveTextFile';
import type { PlatformContext, PlatformRecord } from './types';

/** The program's version, from the build (the repository's VERSION file). */
export const APP_VERSION = __APP_VERSION__;

export function createNativePlatformRecord(bridge: HostBridge): PlatformRecord {
  return {
    id: 'native',
    appVersion: APP_VERSION,
    openExternalUrl: (url) => bridge.openExternal(url),
    confirm: (message, title) => useConfirmDialogStore().ask(message, title ?? ''),
    saveTextFile: (options) => saveTextFileToDownloads(bridge, useConfirmDialogStore(), translate, options),
  };
}

export function createNativePlatformContext(bridge: HostBridge, storage: Storage = window.localStorage): PlatformContext {
  return {
    ...buildPlatformContext(
      createNativePlatformRecord(bridge),
      createBridgeHttpTransport(bridge),
      createWebKeyValueStorage(storage),
      undefined,
      createBridgeCredentialVault(bridge),
    ),
    updater: createBridgeAppUpdater(bridge),
  };
}
