import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { HostOperationError, type AppUpdater, type OfferedUpdate } from '../platform/appUpdater';
import { createMemoryPlatformContext } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import DesktopUpdaterBanner from './DesktopUpdaterBanner.vue';
import { runUpdateCheck } from './updateCheck';
import { useDesktopUpdaterStore } from './useDesktopUpdaterStore';

/** A host updater whose answers the test decides; records what was called. */
function fakeUpdater(check: () => Promise<OfferedUpdate | null>) {
  const calls: string[] = [];
  let finishInstall: (error?: unknown) => void = () => {};
  const updater: AppUpdater = {
    checkForUpdate: check,
    downloadAndInstallUpdate: (rid) => {
      calls.push(`install ${rid}`);
      return new Promise<void>((resolve, reject) => {
        finishInstall = (error) => (error === undefined ? resolve() : reject(error));
      });
    },
    restartApp: () => {
      calls.push('restart');
      return new Promise<void>(() => {});
    },
  };
  return { updater, calls, finish: (error?: unknown) => finishInstall(error) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => setActivePinia(createPinia()));
afterEach(() => vi.restoreAllMocks());

describe('runUpdateCheck', () => {
  it.each([
    ['a newer release is offered', async () => ({ rid: 7, version: '2.3.0' }), true, ['[updater] update available:', '2.3.0'], null],
    ['the newest release is running: nothing shown, nothing logged', async () => null, false, null, null],
    ['an unreachable site is only logged', async () => Promise.reject(new HostOperationError('checkForUpdate: Could not connect')), false, null, '[updater] check failed'],
  ])('%s', async (_name, check, shown, info, warning) => {
    const log = vi.spyOn(console, 'info').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { updater } = fakeUpdater(check);
    await runUpdateCheck(createMemoryPlatformContext(), useDesktopUpdaterStore());
    // Without a host updater there is nothing to ask.
    expect(useDesktopUpdaterStore().visible).toBe(false);

    await runUpdateCheck({ ...createMemoryPlatformContext(), updater }, useDesktopUpdaterStore());
    expect(useDesktopUpdaterStore().visible).toBe(shown);
    expect(log.mock.calls).toEqual(info ? [info] : []);
    expect(warn.mock.calls.map((call) => call[0])).toEqual(warning ? [warning] : []);
  });

  it('installs the offered release with its handle, then restarts', async () => {
    const { updater, calls, finish } = fakeUpdater(async () => ({ rid: 7, version: '2.3.0' }));
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const store = useDesktopUpdaterStore();
    await runUpdateCheck({ ...createMemoryPlatformContext(), updater }, store);
    void store.install();
    void store.install();
    await flush();
    expect(calls).toEqual(['install 7']);
    finish();
    await flush();
    expect(calls).toEqual(['install 7', 'restart']);
    expect(store.installing).toBe(true);
  });
});

describe('desktopUpdater store', () => {
  it.each([
    ['a host failure', new HostOperationError('downloadAndInstallUpdate: the signature does not match the file'), 'update failed'],
    ['an interface exception with a message', new Error('Malformed update information from the host'), 'Malformed update information from the host'],
    ['an exception without a message', new Error(''), 'update failed'],
    ['something thrown that is not an exception', 'boom', 'update failed'],
  ])('%s fails the attempt with its detail and allows another', async (_name, failure, detail) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = useDesktopUpdaterStore();
    let attempts = 0;
    store.offer('2.3.0', async () => {
      attempts++;
      throw failure;
    });
    await store.install();
    expect(store.error).toBe(detail);
    expect(warn).toHaveBeenCalledWith('[updater] install failed', failure);
    expect(store.installing).toBe(false);
    expect(store.visible).toBe(true);
    await store.install();
    expect(attempts).toBe(2);
  });

  it('Later hides the offer and drops its action; a new offer clears an old failure', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = useDesktopUpdaterStore();
    const action = vi.fn(async () => {
      throw new HostOperationError('x');
    });
    store.offer('2.3.0', action);
    await store.install();
    expect(store.error).toBe('update failed');
    store.later();
    expect([store.visible, store.installing, store.error]).toEqual([false, false, null]);
    await store.install();
    expect(action).toHaveBeenCalledTimes(1);
    store.offer('2.4.0', action);
    expect([store.visible, store.version, store.error]).toEqual([true, '2.4.0', null]);
  });
});

describe('DesktopUpdaterBanner', () => {
  it('shows the offer, its busy state and a failure with both buttons working again', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { wrapper } = mountWithApp(DesktopUpdaterBanner);
    expect(wrapper.find('[data-testid="updater-banner"]').exists()).toBe(false);

    const store = useDesktopUpdaterStore();
    let fail: (error: unknown) => void = () => {};
    store.offer('2.3.0', () => new Promise((_resolve, reject) => (fail = reject)));
    await nextTick();
    const banner = wrapper.find('[data-testid="updater-banner"]');
    expect(banner.attributes('aria-label')).toBe('Application update');
    expect(banner.text()).toContain('Update available');
    expect(banner.text()).toContain('Version 2.3.0 is available. Download and install now?');
    const install = () => wrapper.find('[data-testid="updater-install"]');
    const later = () => wrapper.find('[data-testid="updater-later"]');
    expect(install().text()).toBe('Download and install');

    await install().trigger('click');
    expect(install().text()).toBe('Downloading update…');
    expect(install().attributes('disabled')).toBeDefined();
    expect(later().attributes('disabled')).toBeDefined();

    fail(new HostOperationError('downloadAndInstallUpdate: the download is larger than 256 MiB'));
    await flush();
    expect(wrapper.find('[role="alert"]').text()).toBe('Update failed. Try again or choose Later.');
    expect(wrapper.find('[data-testid="updater-error"]').text()).toBe('update failed');
    expect(install().attributes('disabled')).toBeUndefined();
    expect(later().attributes('disabled')).toBeUndefined();

    await later().trigger('click');
    expect(wrapper.find('[data-testid="updater-banner"]').exists()).toBe(false);
    wrapper.unmount();
  });
});
