import { flushPromises } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { App } from 'vue';
import { createMemoryHistory } from 'vue-router';
import { i18n } from '../i18n/i18n';
import { createAppRouter } from './router';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse } from '../platform/memoryPlatform';
import { getPlatformContext } from '../platform/platformContext';
import { startApplication } from './startApplication';

let app: App | undefined;

beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  i18n.global.locale.value = 'en';
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function start(stored: Record<string, string>, websiteBaseUrl = '', updateCheck = vi.fn(async () => {})) {
  const storage = createMemoryStorage();
  for (const [key, text] of Object.entries(stored)) storage.texts.set(key, text);
  const http = createMemoryHttp(() => jsonResponse(200, { ok: true }));
  const context = createMemoryPlatformContext({ storage, http });
  const router = createAppRouter(createMemoryHistory());
  // The first frame must already be in the stored language.
  let firstTab = '';
  const started = startApplication('#app', { context, router, websiteBaseUrl, updateCheck }).then(async (created) => {
    await router.isReady();
    await new Promise((resolve) => setTimeout(resolve, 0));
    firstTab = document.querySelector('.tab-strip__label')?.textContent ?? '';
    return created;
  });
  app = await started;
  return { context, http, updateCheck, firstTab };
}

describe('startApplication', () => {
  it('registers the context and mounts in the stored language', async () => {
    const { context, firstTab } = await start({ app_locale: '"de"' });
    expect(getPlatformContext()).toBe(context);
    expect(firstTab).toBe('Query-Konstruktor');
    expect(document.documentElement.getAttribute('lang')).toBe('de');
  });

  it.each([
    ['not JSON', '{de'],
    ['unknown code', '"it"'],
  ])('mounts in English when the stored language is %s', async (_name, text) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { firstTab } = await start({ app_locale: text, desktop_device_id: '{broken' });
    expect(firstTab).toBe('Constructor query');
  });

  it('pings once and schedules the update check 2 s after mounting', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const storage = createMemoryStorage();
    const http = createMemoryHttp(() => jsonResponse(200, {}));
    const updateCheck = vi.fn(async () => {});
    app = await startApplication('#app', {
      context: createMemoryPlatformContext({ storage, http }),
      router: createAppRouter(createMemoryHistory()),
      websiteBaseUrl: 'https://example.test',
      updateCheck,
    });
    for (let i = 0; i < 20; i++) await Promise.resolve();
    expect(http.requests.map((r) => r.url)).toEqual(['https://example.test/api/desktop-active']);
    vi.advanceTimersByTime(1999);
    expect(updateCheck).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(updateCheck).toHaveBeenCalledTimes(1);
  });

  it('neither pings nor checks for updates without a web site', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const http = createMemoryHttp();
    const updateCheck = vi.fn(async () => {});
    app = await startApplication('#app', {
      context: createMemoryPlatformContext({ http }),
      router: createAppRouter(createMemoryHistory()),
      websiteBaseUrl: '',
      updateCheck,
    });
    vi.advanceTimersByTime(5000);
    expect(http.requests).toEqual([]);
    expect(updateCheck).not.toHaveBeenCalled();
  });

  it('reads the saved servers and then connects to the last host, shown under its alias', async () => {
    const { http } = await start({
      last_host: '"http://127.0.0.1:9200"',
      serversPref: '[{"id":"1","name":"Local","host":"http://127.0.0.1:9200"}]',
    });
    await flushPromises();
    expect(http.requests[0]).toMatchObject({ url: 'http://127.0.0.1:9200', method: 'GET' });
    expect(document.querySelector('[data-testid="servers-toggle"]')?.getAttribute('title')).toBe('Local');
  });
});
