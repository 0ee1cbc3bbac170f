import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, createMemoryVault, jsonResponse } from '../platform/memoryPlatform';
import { translate } from '../i18n/translate';
import { setupStoreTest } from '../test/mountWithApp';
import { NO_AUTH } from './clusterConnection';
import { credentialRecordName } from './hostCredentials';
import type { ServerEntry } from './serverEntry';
import { useConnectionStore } from './useConnectionStore';
import { useServersStore } from './useServersStore';

const saved: ServerEntry[] = [
  { id: '1', name: 'Prod', is_group: true, fixed: false },
  { id: '2', name: 'EU', is_group: true, fixed: false, group_id: '1' },
  { id: '3', name: 'N', is_group: false, host: 'http://127.0.0.1:9200', group_id: '2' },
  { id: '4', name: 'Dev', is_group: false, host: 'http://dev:9200' },
];

async function setup(stored: unknown = saved, confirmAnswer = true) {
  const storage = createMemoryStorage({ serversPref: stored });
  const confirm = vi.fn(async () => confirmAnswer);
  const http = createMemoryHttp(() => jsonResponse(200, { version: { number: '2.19.6', distribution: 'opensearch' } }));
  const vault = createMemoryVault();
  setupStoreTest(createMemoryPlatformContext({ storage, http, credentials: vault, platform: { confirm } }));
  const servers = useServersStore();
  // What the view shows for a refused edit: the message of the key.
  const alert = vi.fn<(text: string) => void>();
  servers.onRefused((key) => alert(translate(key)));
  const connection = useConnectionStore();
  await servers.load();
  const stored_ = async () => (await storage.get('serversPref')) as ServerEntry[];
  return { servers, connection, alert, confirm, storage, http, vault, stored: stored_ };
}

afterEach(() => vi.restoreAllMocks());

describe('servers store', () => {
  it('loads the stored list, dropping only malformed elements', async () => {
    const { servers } = await setup([saved[0], { id: 9 }, 'x', { ...saved[3], id: 4 }]);
    expect(servers.loaded).toBe(true);
    expect(servers.list.map((e) => e.id)).toEqual(['1', '4']);
  });

  it('shows an empty list but does not count as read when the stored text is not JSON', async () => {
    const storage = createMemoryStorage();
    storage.texts.set('serversPref', '[{"id":');
    setupStoreTest(createMemoryPlatformContext({ storage }));
    const servers = useServersStore();
    await expect(servers.load()).rejects.toThrow();
    expect([servers.loaded, servers.list]).toEqual([false, []]);
  });

  it.each<[string, (s: Awaited<ReturnType<typeof setup>>) => Promise<unknown>]>([
    ['adding a host', async ({ servers, connection }) => {
      connection.host = 'http://new:9200';
      servers.startAdd('host');
      servers.newAlias = 'New';
      await servers.saveNew();
    }],
    ['renaming', ({ servers }) => servers.rename(servers.list[3], 'Devel')],
    ['deleting', ({ servers }) => servers.remove(servers.list[3])],
    ['moving', ({ servers }) => servers.moveEntry('4', '1', 0)],
  ])('keeps the list as stored and says so when storage refuses %s', async (_n, change) => {
    const s = await setup();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const set = vi.spyOn(s.storage, 'set').mockRejectedValueOnce(new DOMException('full', 'QuotaExceededError'));
    await change(s);
    expect(s.servers.list).toEqual(saved);
    expect(s.alert).toHaveBeenCalledWith('The saved servers could not be stored; nothing was changed');
    // Trying again once storage takes it works, without "This alias is already used".
    set.mockRestore();
    s.alert.mockClear();
    await change(s);
    expect(s.alert).not.toHaveBeenCalled();
    expect(await s.stored()).toEqual(s.servers.list);
    expect(s.servers.list).not.toEqual(saved);
  });

  it('names the current host by its alias', async () => {
    const { servers, connection } = await setup();
    expect([servers.currentAlias, servers.hostIsUnsaved]).toEqual([null, false]);
    connection.host = 'localhost:9200';
    expect([servers.currentAlias, servers.hostIsUnsaved]).toEqual(['EU / N', false]);
    connection.host = 'http://other';
    expect([servers.currentAlias, servers.hostIsUnsaved]).toEqual([null, true]);
    expect(servers.rootEntries.map((e) => e.id)).toEqual(['1', '4']);
    expect([servers.groupName('2'), servers.groupName('3'), servers.groupName(null)]).toEqual(['EU', '', '']);
  });

  it.each<[string, 'host' | 'group', string, string, string | null]>([
    ['empty alias', 'host', '  ', 'http://new', 'Please add alias'],
    ['empty host', 'host', 'New', '  ', 'Please add host'],
    ['host alias taken', 'host', 'Dev', 'http://new', 'This alias is already used'],
    ['host already saved, normalised', 'host', 'Local', 'localhost:9200/', 'This host URL is already in the list'],
    ['host named like a group', 'host', 'Prod', 'http://new', null],
    ['host alias differing in case', 'host', 'dev', 'http://new', null],
    ['host alias differing in an inner blank', 'host', 'D ev', 'http://new', null],
    ['host with a password written into it', 'host', 'New', 'http://admin:secret@new/', null],
    ['host saved already, but for a password', 'host', 'Local', 'http://u:p@localhost:9200', 'This host URL is already in the list'],
    ['group named like a host', 'group', 'Dev', '', 'This alias is already used'],
    ['group named like a group', 'group', 'EU', '', 'This alias is already used'],
    ['group with a new name', 'group', ' Stage ', '', null],
  ])('saveNew: %s', async (_name, type, alias, hostText, alertText) => {
    const { servers, connection, alert, stored } = await setup();
    connection.host = hostText;
    servers.startAdd(type, '2');
    servers.newAlias = alias;
    await servers.saveNew();
    if (alertText) {
      expect(alert).toHaveBeenCalledWith(alertText);
      expect(servers.addMode).toEqual({ type, parentGroupId: '2' });
      expect(await stored()).toEqual(saved);
      return;
    }
    expect(alert).not.toHaveBeenCalled();
    expect(servers.addMode).toBe(null);
    const added = (await stored()).at(-1)!;
    expect(added).toMatchObject({ name: alias.trim(), is_group: type === 'group', group_id: '2' });
    expect(added.id).toMatch(/^\d+$/);
    if (type === 'host') expect(added.host).toBe('http://new');
    else expect('fixed' in added).toBe(false);
  });

  it('adds at the top level without a group field and does nothing without an add form', async () => {
    const { servers, stored } = await setup();
    await servers.saveNew();
    servers.startAdd('group');
    servers.newAlias = 'Top';
    await servers.saveNew();
    servers.startAdd('group');
    servers.newAlias = 'Top2';
    await servers.saveNew();
    const list = await stored();
    expect(list.slice(-2).map((e) => [e.name, 'group_id' in e])).toEqual([['Top', false], ['Top2', false]]);
    expect(new Set(list.map((e) => e.id)).size).toBe(list.length);
  });

  it.each([
    ['empty name', '  ', false, 'Please add alias'],
    ['the name of another entry of another kind', 'Prod', false, 'This alias is already used'],
    ['its own name', 'Dev', true, null],
    ['a new trimmed name', ' Staging ', true, null],
  ])('rename to %s', async (_name, text, ok, alertText) => {
    const { servers, alert, stored } = await setup();
    expect(await servers.rename(servers.list[3], text)).toBe(ok);
    if (alertText) expect(alert).toHaveBeenCalledWith(alertText);
    expect((await stored())[3].name).toBe(ok ? text.trim() : 'Dev');
  });

  it('asks before removing a group and removes everything inside it', async () => {
    const { servers, confirm, stored } = await setup();
    await servers.remove(servers.list[0]);
    expect(confirm).toHaveBeenCalledWith(
      'Do you really want to delete group «Prod»? All nested groups and hosts inside will be deleted',
      'Confirm',
    );
    expect((await stored()).map((e) => e.id)).toEqual(['4']);
  });

  it('keeps everything when the user declines', async () => {
    const { servers, confirm, stored } = await setup(saved, false);
    await servers.remove(servers.list[3]);
    expect(confirm).toHaveBeenCalledWith('Do you really want to delete host «Dev»?', 'Confirm');
    expect(await stored()).toEqual(saved);
  });

  it('moves entries and leaves the list alone when the move is refused', async () => {
    const { servers, stored } = await setup();
    await servers.moveEntry('1', '2', 0);
    expect(await stored()).toEqual(saved);
    await servers.moveEntry('4', '1', 0);
    expect((await stored()).map((e) => e.id)).toEqual(['1', '4', '2', '3']);
  });

  it('selecting a host connects to it with its saved credentials, or none', async () => {
    const { servers, connection, http, vault } = await setup();
    connection.auth = { ...NO_AUTH, type: 'basic', username: 'typed' };
    await servers.selectHost(servers.list[3]);
    expect(connection.$state).toMatchObject({ host: 'http://dev:9200', status: 'connected', auth: NO_AUTH });
    expect(http.requests[0].headers).toEqual({});

    await vault.write(credentialRecordName('http://127.0.0.1:9200'), JSON.stringify({ authType: 'apiKey', apiKeyId: 'id', apiKey: 'k' }));
    await servers.selectHost(servers.list[2]);
    expect(http.requests.filter((r) => !r.url.endsWith('/_alias'))[1]).toMatchObject({ url: 'http://127.0.0.1:9200', headers: { Authorization: `ApiKey ${btoa('id:k')}` } });
    expect(servers.currentAlias).toBe('EU / N');
  });

  it('selecting an entry stored with a password in its host moves it to the credential store', async () => {
    const { servers, connection, http, vault, storage } = await setup([{ id: '9', name: 'Old', is_group: false, host: 'http://admin:pw@old:9200' }]);
    await servers.selectHost(servers.list[0]);
    expect(connection.$state).toMatchObject({ host: 'http://old:9200', status: 'connected' });
    expect(http.requests[0]).toMatchObject({ url: 'http://old:9200', headers: { Authorization: `Basic ${btoa('admin:pw')}` } });
    expect(JSON.parse(vault.records.get(credentialRecordName('http://old:9200'))!)).toMatchObject({ username: 'admin', password: 'pw' });
    expect(await storage.get('last_host')).toBe('http://old:9200');
  });
});
