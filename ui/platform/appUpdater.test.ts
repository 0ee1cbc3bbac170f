import { describe, expect, it } from 'vitest';
import { createBridgeAppUpdater, HostOperationError, readOfferedUpdate } from './appUpdater';
import type { HostBridge } from './hostBridge';

describe('readOfferedUpdate', () => {
  it('keeps the handle and version of a well-formed answer', () => {
    expect(readOfferedUpdate(null)).toBeNull();
    expect(readOfferedUpdate({ rid: 3, version: '2.3.0', currentVersion: '2.2.9', rawJson: {} })).toEqual({ rid: 3, version: '2.3.0' });
  });

  it.each([undefined, 'x', 0, {}, { rid: 0, version: '2.3.0' }, { rid: 1.5, version: '2.3.0' }, { rid: '1', version: '2.3.0' },
    { rid: 1, version: '' }, { rid: 1, version: 3 }, { rid: 1, version: 'x'.repeat(257) }])('refuses %j', (value) => {
    expect(() => readOfferedUpdate(value)).toThrow('Malformed update information');
  });
});

describe('createBridgeAppUpdater', () => {
  it('marks every host failure as one', async () => {
    const refuse = () => Promise.reject(new Error('downloadAndInstallUpdate: unknown update id 9'));
    const bridge = { checkForUpdate: refuse, downloadAndInstallUpdate: refuse, restartApp: refuse } as unknown as HostBridge;
    const updater = createBridgeAppUpdater(bridge);
    for (const run of [() => updater.checkForUpdate(), () => updater.downloadAndInstallUpdate(9), () => updater.restartApp()]) {
      await expect(run()).rejects.toBeInstanceOf(HostOperationError);
    }
  });
});
