import { beforeEach, describe, expect, it } from 'vitest';
import { createWebKeyValueStorage } from './keyValueStorage';

describe('web key/value storage', () => {
  beforeEach(() => localStorage.clear());

  it('keeps JSON values as JSON text and reads them back', async () => {
    const storage = createWebKeyValueStorage(localStorage);
    const value = { list: [1, 'two', null], nested: { ok: true } };
    await storage.set('k', value);
    expect(localStorage.getItem('k')).toBe(JSON.stringify(value));
    expect(await storage.get('k')).toEqual(value);
    await storage.set('k', 'replaced');
    expect(await storage.get('k')).toBe('replaced');
  });

  it('gives null for a missing key and removes without error', async () => {
    const storage = createWebKeyValueStorage(localStorage);
    expect(await storage.get('missing')).toBeNull();
    await storage.remove('missing');
    await storage.set('k', 1);
    await storage.remove('k');
    expect(localStorage.getItem('k')).toBeNull();
  });

  it('rejects a stored text that is not JSON', async () => {
    localStorage.setItem('broken', '{not json');
    await expect(createWebKeyValueStorage(localStorage).get('broken')).rejects.toThrow();
  });
});
