import { describe, expect, it } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, createMemoryVault } from './memoryPlatform';
import { buildPlatformContext } from './platformContext';

describe('buildPlatformContext', () => {
  it('uses the given vault and keeps saved servers in the given storage', async () => {
    const { platform } = createMemoryPlatformContext();
    const storage = createMemoryStorage({ serversPref: [{ id: '1' }] });
    const vault = createMemoryVault({ record: 'secret' });
    const context = buildPlatformContext(platform, createMemoryHttp(), storage, vault);
    expect(await context.credentials.read('record')).toBe('secret');
    expect(await context.servers.load()).toEqual([{ id: '1' }]);
    // The type check fails if the vault becomes optional again: a missing vault would make saved
    // credentials look absent instead of failing.
    // @ts-expect-error the credential vault is required
    void (() => buildPlatformContext(platform, createMemoryHttp(), storage));
  });
});
