import { describe, expect, it } from 'vitest';
import { createMemoryStorage } from './memoryPlatform';
import { deviceId, makeDeviceId } from './deviceId';

describe('device id', () => {
  it('is made once and read back on the next start', async () => {
    const storage = createMemoryStorage();
    const first = await deviceId(storage);
    expect(first).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(await deviceId(storage)).toBe(first);
    expect(storage.texts.get('desktop_device_id')).toBe(JSON.stringify(first));
  });

  it.each([
    ['not JSON', '{oops'],
    ['empty text', '""'],
    ['a number', '42'],
    ['an object', '{"id":"x"}'],
  ])('replaces an unusable stored value (%s)', async (_name, text) => {
    const storage = createMemoryStorage();
    storage.texts.set('desktop_device_id', text);
    const id = await deviceId(storage);
    expect(id).toMatch(/^[0-9a-f-]{36}$/);
    expect(await deviceId(storage)).toBe(id);
  });

  it('falls back to random bytes, then to time and a pseudo-random fraction', () => {
    const bytesOnly = { getRandomValues: (b: Uint8Array) => b.fill(0xab) };
    expect(makeDeviceId(bytesOnly)).toBe('ab'.repeat(16));
    expect(makeDeviceId({})).toMatch(/^[0-9a-f]+-[0-9a-f]{16}$/);
  });
});
