import { describe, expect, it } from 'vitest';
import { createMemoryStorage, createMemoryVault } from '../platform/memoryPlatform';
import {
  credentialRecordName,
  getHostCredentials,
  removeHostCredentials,
  sanitizeCredentialEntry,
  saveHostCredentials,
} from './hostCredentials';

const HOST = 'http://127.0.0.1:9200';

function stores(legacy?: unknown, vaultRecords: Record<string, string> = {}) {
  const storage = createMemoryStorage(legacy === undefined ? {} : { host_credentials: legacy });
  const vault = createMemoryVault(vaultRecords);
  return { storage, vault };
}

describe('sanitizeCredentialEntry', () => {
  it.each([
    [null, null],
    ['basic', null],
    [[{ username: 'u' }], null],
    [{ authType: 'basic', username: ' u ', password: ' p ' }, { authType: 'basic', username: 'u', password: ' p ' }],
    [{ username: 'u' }, { authType: 'basic', username: 'u', password: '' }],
    [{ authType: 'token', username: 'u', password: 5 }, { authType: 'basic', username: 'u', password: '' }],
    [{ authType: 'basic', username: '  ', password: 'p' }, null],
    [{ authType: 'apiKey', apiKeyId: ' id ', apiKey: ' key ' }, { authType: 'apiKey', apiKeyId: 'id', apiKey: 'key' }],
    [{ authType: 'apiKey', apiKeyId: 'id', apiKey: 12 }, null],
    [{ authType: 'apiKey', apiKeyId: '', apiKey: 'key', username: 'u' }, null],
  ])('%j -> %j', (value, expected) => {
    expect(sanitizeCredentialEntry(value)).toEqual(expected);
  });
});

describe('getHostCredentials', () => {
  const vaultApiKey = { [credentialRecordName(HOST)]: JSON.stringify({ authType: 'apiKey', apiKeyId: 'id', apiKey: 'k' }) };
  const legacyBasic = { [HOST]: { authType: 'basic', username: 'old', password: 'pw' } };

  it.each<[string, unknown, Record<string, string>, string, unknown]>([
    ['vault record, looked up by the normalised host', legacyBasic, vaultApiKey, 'localhost:9200/', { authType: 'apiKey', apiKeyId: 'id', apiKey: 'k' }],
    ['legacy map when the vault has nothing', legacyBasic, {}, 'localhost:9200', { authType: 'basic', username: 'old', password: 'pw' }],
    ['legacy keys are compared as stored', { 'localhost:9200': { username: 'x' } }, {}, 'localhost:9200', null],
    ['legacy map that is not an object', ['x'], {}, HOST, null],
    ['rejected legacy entry', { [HOST]: { username: '' } }, {}, HOST, null],
    ['blank host', legacyBasic, vaultApiKey, '  ', null],
    ['corrupt vault record falls back to the map', legacyBasic, { [credentialRecordName(HOST)]: '{not json' }, HOST, { authType: 'basic', username: 'old', password: 'pw' }],
    ['invalid vault record, no map', undefined, { [credentialRecordName(HOST)]: '{"authType":"apiKey","apiKeyId":"id"}' }, HOST, null],
  ])('%s', async (_name, legacy, vaultRecords, host, expected) => {
    expect(await getHostCredentials(stores(legacy, vaultRecords), host)).toEqual(expected);
  });

  it('falls back to the legacy map when the vault cannot be read', async () => {
    const s = stores({ [HOST]: { username: 'old' } });
    s.vault.read = () => Promise.reject(new Error('no secret service'));
    expect(await getHostCredentials(s, HOST)).toEqual({ authType: 'basic', username: 'old', password: '' });
  });
});

describe('saving and removing', () => {
  const otherEntry = { 'http://other:9200': { username: 'keep', password: 'x' } };

  it('writes one vault record per host and drops only that host from the legacy map', async () => {
    const s = stores({ [HOST]: { username: 'old' }, ...otherEntry });
    await saveHostCredentials(s, 'localhost:9200', { authType: 'basic', username: ' admin ', password: ' pw ' });
    expect(JSON.parse(s.vault.records.get(credentialRecordName(HOST))!)).toEqual({ authType: 'basic', username: 'admin', password: ' pw ' });
    expect(await s.storage.get('host_credentials')).toEqual(otherEntry);

    await saveHostCredentials(s, HOST, { authType: 'apiKey', apiKeyId: ' id ', apiKey: 'secret' });
    expect(JSON.parse(s.vault.records.get(credentialRecordName(HOST))!)).toEqual({ authType: 'apiKey', apiKeyId: 'id', apiKey: 'secret' });
    expect(s.vault.records.size).toBe(1);

    await removeHostCredentials(s, 'http://localhost:9200/');
    expect(s.vault.records.size).toBe(0);
    expect(await s.storage.get('host_credentials')).toEqual(otherEntry);
  });

  it('never writes the legacy map when the host has no entry in it', async () => {
    const s = stores(undefined);
    await saveHostCredentials(s, HOST, { authType: 'basic', username: 'u', password: 'p' });
    await removeHostCredentials(s, HOST);
    expect(s.storage.texts.has('host_credentials')).toBe(false);
  });

  it('keeps the legacy entry when the vault rejects the write', async () => {
    const s = stores({ [HOST]: { username: 'old' } });
    s.vault.write = () => Promise.reject(new Error('locked'));
    await expect(saveHostCredentials(s, HOST, { authType: 'basic', username: 'u', password: 'p' })).rejects.toThrow('locked');
    expect(await s.storage.get('host_credentials')).toEqual({ [HOST]: { username: 'old' } });
  });

  it('forgets the legacy entry when the vault cannot remove its record, so the credentials do not come back', async () => {
    const s = stores({ [HOST]: { username: 'old', password: 'pw' }, ...otherEntry });
    s.vault.remove = () => Promise.reject(new Error('no secret service'));
    s.vault.read = async () => null;
    await expect(removeHostCredentials(s, HOST)).rejects.toThrow('no secret service');
    expect(await s.storage.get('host_credentials')).toEqual(otherEntry);
    expect(await getHostCredentials(s, HOST)).toBeNull();
  });

  it('does nothing for a blank host', async () => {
    const s = stores({ '': { username: 'x' } });
    await saveHostCredentials(s, ' ', { authType: 'basic', username: 'u', password: 'p' });
    await removeHostCredentials(s, '');
    expect(s.vault.records.size).toBe(0);
    expect(await s.storage.get('host_credentials')).toEqual({ '': { username: 'x' } });
  });
});
