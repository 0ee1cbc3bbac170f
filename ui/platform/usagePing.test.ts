import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse } from './memoryPlatform';
import { sendUsagePing } from './usagePing';

afterEach(() => vi.restoreAllMocks());

describe('usage ping', () => {
  it('posts device id, platform and version as JSON to the ping address', async () => {
    const storage = createMemoryStorage({ desktop_device_id: 'dev-1' });
    const http = createMemoryHttp(() => jsonResponse(204, null));
    await sendUsagePing(createMemoryPlatformContext({ storage, http }), 'https://example.test');
    expect(http.requests).toHaveLength(1);
    const [req] = http.requests;
    expect(req).toMatchObject({
      url: 'https://example.test/api/desktop-active',
      method: 'POST',
      headers: { 'content-type': 'application/json' },
    });
    expect(JSON.parse(req.body ?? '')).toEqual({
      device_id: 'dev-1',
      platform: expect.stringMatching(/^(windows|macos|linux|unknown)$/),
      app_version: '2.2.9',
    });
  });

  it.each([
    ['an error status', () => jsonResponse(503, 'down'), 'Unexpected status 503'],
    ['a failed request', () => Promise.reject(new Error('offline')), 'offline'],
  ])('only logs %s', async (_name, handler, message) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const http = createMemoryHttp(handler);
    await expect(sendUsagePing(createMemoryPlatformContext({ http }), 'https://example.test')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[usage-tracking] ping failed', expect.objectContaining({ message }));
  });

  it('sends nothing without a web site', async () => {
    const http = createMemoryHttp();
    await sendUsagePing(createMemoryPlatformContext({ http }), '');
    expect(http.requests).toEqual([]);
  });
});
