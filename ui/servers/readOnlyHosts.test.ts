import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse, type MemoryStorage } from '../platform/memoryPlatform';
import { translate } from '../i18n/translate';
import { setupStoreTest } from '../test/mountWithApp';
import { ReadOnlyHostError } from './readOnlyHosts';
import { sanitizeServerList, type ServerEntry } from './serverEntry';
import { useConnectionStore } from './useConnectionStore';
import { useServersStore } from './useServersStore';

const HOST = 'http://127.0.0.1:9200';
const saved: ServerEntry[] = [
  { id: '1', name: 'Prod', is_group: false, host: HOST },
  { id: '2', name: 'Dev', is_group: false, host: 'http://dev:9200' },
];

/** Storage whose writes of the given key fail, as a full or locked storage does. */
function refusingWritesOf(storage: MemoryStorage, key: string): MemoryStorage {
  const set = storage.set.bind(storage);
  storage.set = async (k, value) => {
    if (k === key) throw new Error('QuotaExceededError');
    return set(k, value);
  };
  return storage;
}

async function setup(stored: Record<string, unknown> = { serversPref: saved }, refuse?: string) {
  const storage = createMemoryStorage(stored);
  if (refuse) refusingWritesOf(storage, refuse);
  const http = createMemoryHttp(() => jsonResponse(200, { acknowledged: true }));
  setupStoreTest(createMemoryPlatformContext({ storage, http }));
  const servers = useServersStore();
  const refusals: string[] = [];
  servers.onRefused((key) => refusals.push(translate(key)));
  await servers.load();
  return { servers, connection: useConnectionStore(), http, storage, refusals };
}

afterEach(() => vi.restoreAllMocks());

describe('requests to a read-only host', () => {
  // Method, path, body; whether it may go.
  const cases: Array<[string, string, string | undefined, boolean]> = [
    ['DELETE', 'readonly-x', undefined, false],
    ['PUT', 'readonly-x', '{}', false],
    ['POST', 'readonly-x/_delete_by_query', '{"query":{"match_all":{}}}', false],
    ['POST', 'readonly-x/_doc', '{"a":1}', false],
    ['POST', '_bulk', '{"delete":{"_index":"x","_id":"1"}}\n', false],
    ['POST', 'readonly-x/_update_by_query', '{}', false],
    [' delete', 'readonly-x', undefined, false],
    ['PATCH', 'readonly-x', undefined, false],
    ['', 'readonly-x/_doc/1', undefined, true],
    ['PURGE', '', undefined, false],
    ['POST', 'readonly-x/_search', '{"query":{"match_all":{}}}', true],
    ['post', 'readonly-x/_count', undefined, true],
    ['POST', '_plugins/_sql', '{"query":"DELETE FROM x"}', false],
    ['POST', '_plugins/_sql', '{"query":"SELECT * FROM x"}', true],
    ['POST', 'readonly-x/_search/../_doc', '{}', false],
    ['GET', '_cluster/state', undefined, true],
    ['GET', '_nodes/stats', undefined, true],
    ['GET', '_cat/indices?format=json', undefined, true],
    ['HEAD', 'readonly-x', undefined, true],
  ];

  it.each(cases)('%s /%s: sent %s', async (method, path, body, goes) => {
    const { servers, connection, http } = await setup();
    expect(await servers.setReadOnly(HOST, true)).toBe(true);
    const sending = connection.authenticatedHttp.request({ url: `${HOST}/${path}`, method, body });
    if (goes) {
      await expect(sending).resolves.toMatchObject({ ok: true });
      expect(http.requests).toHaveLength(1);
    } else {
      await expect(sending).rejects.toThrow(ReadOnlyHostError);
      await expect(sending).rejects.toThrow(translate('connection.readOnlyRefused', { method: method.trim().toUpperCase() || 'GET', host: HOST }));
      expect(http.requests).toEqual([]);
    }
  });

  it.each([
    ['the host written another way', 'HTTP://LOCALHOST:9200/readonly-x', true],
    ['a query after the host', `${HOST}?x=1`, true],
    ['another port of the same machine', 'http://127.0.0.1:92001/readonly-x', false],
    ['another host', 'http://dev:9200/readonly-x', false],
  ])('a DELETE to %s is refused: %s', async (_, url, refused) => {
    const { servers, connection, http } = await setup();
    await servers.setReadOnly('localhost:9200', true);
    const sending = connection.authenticatedHttp.request({ url, method: 'DELETE' });
    if (refused) await expect(sending).rejects.toThrow(ReadOnlyHostError);
    else await sending;
    expect(http.requests).toHaveLength(refused ? 0 : 1);
  });

  it('lets writes go again once the mark is off, and marks a host that is not saved in a list of its own', async () => {
    const { servers, connection, http, storage } = await setup();
    await servers.setReadOnly('http://adhoc:9200', true);
    expect(await storage.get('readonly_hosts')).toEqual(['http://adhoc:9200']);
    expect(servers.list.some((e) => e.readonly)).toBe(false);
    await expect(connection.authenticatedHttp.request({ url: 'http://adhoc:9200/x', method: 'PUT' })).rejects.toThrow(ReadOnlyHostError);
    await servers.setReadOnly('http://adhoc:9200', false);
    await connection.authenticatedHttp.request({ url: 'http://adhoc:9200/x', method: 'PUT' });
    expect(http.requests).toHaveLength(1);
    expect(await storage.get('readonly_hosts')).toEqual([]);
  });
});

describe('the read-only mark in storage', () => {
  it('is kept on the saved entry and read back after a restart; old entries without it still load', async () => {
    const first = await setup();
    await first.servers.setReadOnly(HOST, true);
    await first.servers.setColour(HOST, 'red');
    const stored = await first.storage.get('serversPref');
    expect(stored).toEqual([{ ...saved[0], readonly: true, colour: 'red' }, saved[1]]);

    const again = await setup({ serversPref: stored });
    expect(again.connection.isReadOnlyHost('localhost:9200')).toBe(true);
    expect(again.servers.colourOf(HOST)).toBe('red');
    expect(again.connection.isReadOnlyHost('http://dev:9200')).toBe(false);
  });

  it('reads old and odd stored records: no mark and no colour unless stored as such', () => {
    const list = sanitizeServerList([
      { id: 1, name: 'Old', is_group: false, host: 'a:9200' },
      { id: 2, name: 'Odd', is_group: false, host: 'b:9200', readonly: 'yes', colour: 'purple' },
      { id: 3, name: 'Marked', is_group: false, host: 'c:9200', readonly: true, colour: 'amber' },
    ]);
    expect(list).toEqual([
      { id: '1', name: 'Old', is_group: false, host: 'http://a:9200' },
      { id: '2', name: 'Odd', is_group: false, host: 'http://b:9200' },
      { id: '3', name: 'Marked', is_group: false, host: 'http://c:9200', readonly: true, colour: 'amber' },
    ]);
  });

  it.each([
    ['a saved host', HOST, 'serversPref', 'servers.errors.saveFailed'],
    ['a host that is not saved', 'http://adhoc:9200', 'readonly_hosts', 'servers.errors.readOnlyNotStored'],
  ] as const)('a refused write for %s leaves the host as it was, and says so', async (_, host, key, message) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { servers, connection, http, refusals } = await setup({ serversPref: saved }, key);
    expect(await servers.setReadOnly(host, true)).toBe(false);
    expect(connection.isReadOnlyHost(host)).toBe(false);
    expect(refusals).toEqual([translate(message)]);
    await connection.authenticatedHttp.request({ url: `${host}/x`, method: 'DELETE' });
    expect(http.requests).toHaveLength(1);
  });

  it('a refused write when taking the mark off keeps the host read-only', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { servers, connection, refusals } = await setup({ serversPref: saved, readonly_hosts: ['http://adhoc:9200'] }, 'readonly_hosts');
    expect(await servers.setReadOnly('http://adhoc:9200', false)).toBe(false);
    expect(connection.isReadOnlyHost('http://adhoc:9200')).toBe(true);
    expect(refusals).toEqual([translate('servers.errors.readOnlyNotStored')]);
  });

  it.each([
    ['its only entry', [{ ...saved[0], readonly: true }, saved[1]], ['2']],
    ['its marked entry, while an unmarked one of the same host stays', [{ ...saved[0], readonly: true }, saved[1], { ...saved[0], id: '3', name: 'Copy' }], ['2', '3']],
  ])('a read-only host stays read-only when %s is deleted', async (_, stored, left) => {
    const { servers, connection, storage } = await setup({ serversPref: stored });
    await servers.remove(servers.list[0]);
    expect(servers.list.map((e) => e.id)).toEqual(left);
    expect(connection.isReadOnlyHost(HOST)).toBe(true);
    expect(await storage.get('readonly_hosts')).toEqual([HOST]);
  });

  it('a host saved while marked carries the mark on its entry', async () => {
    const { servers, connection, storage } = await setup({ serversPref: saved, readonly_hosts: ['http://adhoc:9200'] });
    connection.host = 'http://adhoc:9200';
    servers.startAdd('host');
    servers.newAlias = 'Adhoc';
    await servers.saveNew();
    expect(((await storage.get('serversPref')) as ServerEntry[]).at(-1)).toMatchObject({ host: 'http://adhoc:9200', readonly: true });
  });

  it('a colour is only for a saved host', async () => {
    const { servers, storage } = await setup();
    expect(await servers.setColour('http://adhoc:9200', 'red')).toBe(false);
    expect(await servers.setColour(HOST, 'green')).toBe(true);
    expect(await servers.setColour(HOST, null)).toBe(true);
    expect(await storage.get('serversPref')).toEqual(saved);
  });
});

describe('when the saved servers cannot be read', () => {
  const UNREAD_DELETE = translate('connection.readOnlyMarksUnread', { method: 'DELETE' });

  /** Storage whose reads of the given key fail until `mend` is called. */
  function failingReadsOf(storage: MemoryStorage, key: string) {
    const get = storage.get.bind(storage);
    let broken = true;
    storage.get = async (k) => {
      if (broken && k === key) throw new Error('EACCES');
      return get(k);
    };
    return () => {
      broken = false;
    };
  }

  async function setupUnread(stored: Record<string, unknown>, breakIt: (storage: MemoryStorage) => void) {
    const storage = createMemoryStorage(stored);
    breakIt(storage);
    const http = createMemoryHttp(() => jsonResponse(200, { acknowledged: true }));
    setupStoreTest(createMemoryPlatformContext({ storage, http }));
    const servers = useServersStore();
    const refusals: string[] = [];
    servers.onRefused((key) => refusals.push(translate(key)));
    await expect(servers.load()).rejects.toThrow();
    return { servers, connection: useConnectionStore(), http, storage, refusals };
  }

  it.each<[string, Record<string, unknown>, (storage: MemoryStorage) => void]>([
    ['the saved servers fail to read', { serversPref: saved }, (s) => void failingReadsOf(s, 'serversPref')],
    ['the unsaved read-only hosts fail to read', { serversPref: saved }, (s) => void failingReadsOf(s, 'readonly_hosts')],
    ['the stored text is not JSON', {}, (s) => void s.texts.set('serversPref', '[{"id":')],
    ['the stored value is not a list', { serversPref: { '1': saved[0] } }, () => {}],
    ['the unsaved read-only hosts are not a list', { serversPref: saved, readonly_hosts: 'http://a:9200' }, () => {}],
  ])('when %s, every write to any host is refused and says why; reads go', async (_, stored, breakIt) => {
    const { connection, http } = await setupUnread(stored, breakIt);
    for (const url of [`${HOST}/x`, 'http://never-marked:9200/x']) {
      await expect(connection.authenticatedHttp.request({ url, method: 'DELETE' })).rejects.toThrow(UNREAD_DELETE);
    }
    await expect(connection.authenticatedHttp.request({ url: 'no host at all', method: 'PUT' })).rejects.toThrow(ReadOnlyHostError);
    expect(connection.readOnlyRefusal({ url: `${HOST}/x/_doc`, method: 'POST', body: '{}' })).toBe(
      translate('connection.readOnlyMarksUnread', { method: 'POST' }),
    );
    expect(http.requests).toEqual([]);

    await connection.authenticatedHttp.request({ url: `${HOST}/x/_search`, method: 'POST', body: '{}' });
    await connection.authenticatedHttp.request({ url: `${HOST}/_cat/indices`, method: 'GET' });
    expect(connection.readOnlyRefusal({ url: `${HOST}/x/_count`, method: 'GET' })).toBeNull();
    expect(http.requests.map((r) => r.method)).toEqual(['POST', 'GET']);
  });

  it('stores no change of the lists, which would overwrite what could not be read', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { servers, connection, storage, refusals } = await setupUnread({ serversPref: saved }, (s) => void failingReadsOf(s, 'serversPref'));
    connection.host = 'http://new:9200';
    servers.startAdd('host');
    servers.newAlias = 'New';
    await servers.saveNew();
    expect(await servers.setReadOnly('http://adhoc:9200', true)).toBe(false);
    expect(storage.texts.get('serversPref')).toBe(JSON.stringify(saved));
    expect(storage.texts.has('readonly_hosts')).toBe(false);
    expect(refusals).toEqual([translate('servers.errors.listUnread'), translate('servers.errors.listUnread')]);
  });

  it('reads them again on the next write, and from then on applies the marks they hold', async () => {
    let mend = () => {};
    const { servers, connection, http } = await setupUnread({ serversPref: [{ ...saved[0], readonly: true }, saved[1]] }, (s) => {
      mend = failingReadsOf(s, 'serversPref');
    });
    await expect(connection.authenticatedHttp.request({ url: 'http://dev:9200/x', method: 'DELETE' })).rejects.toThrow(UNREAD_DELETE);
    mend();
    await connection.authenticatedHttp.request({ url: 'http://dev:9200/x', method: 'DELETE' });
    expect(http.requests).toHaveLength(1);
    await expect(connection.authenticatedHttp.request({ url: `${HOST}/x`, method: 'DELETE' })).rejects.toThrow(
      translate('connection.readOnlyRefused', { method: 'DELETE', host: HOST }),
    );
    expect([servers.loaded, servers.list.map((e) => e.name)]).toEqual([true, ['Prod', 'Dev']]);
  });

  it('a later read keeps the marks read before in force while it runs; a failed one makes them unknown', async () => {
    const storage = createMemoryStorage({ serversPref: saved });
    const get = storage.get.bind(storage);
    setupStoreTest(createMemoryPlatformContext({ storage }));
    const servers = useServersStore();
    await servers.load();
    const connection = useConnectionStore();
    const held: (() => void)[] = [];
    storage.get = () => new Promise((_, reject) => held.push(() => reject(new Error('EIO'))));
    const again = servers.load();
    expect(connection.readOnlyRefusal({ url: 'http://dev:9200/x', method: 'DELETE' })).toBeNull();
    for (const fail of held) fail();
    await expect(again).rejects.toThrow('EIO');
    expect(connection.readOnlyRefusal({ url: 'http://dev:9200/x', method: 'DELETE' })).toBe(UNREAD_DELETE);
    storage.get = get;
  });

  it('refuses writes while the first read is still under way', async () => {
    const storage = createMemoryStorage({ serversPref: saved });
    const get = storage.get.bind(storage);
    const held: (() => void)[] = [];
    storage.get = (k) => new Promise((resolve) => held.push(() => resolve(get(k))));
    const http = createMemoryHttp(() => jsonResponse(200, {}));
    setupStoreTest(createMemoryPlatformContext({ storage, http }));
    const loading = useServersStore().load();
    const connection = useConnectionStore();
    expect(connection.readOnlyRefusal({ url: 'http://dev:9200/x', method: 'DELETE' })).toBe(UNREAD_DELETE);
    for (const release of held) release();
    await loading;
    expect(connection.readOnlyRefusal({ url: 'http://dev:9200/x', method: 'DELETE' })).toBeNull();
  });
});
