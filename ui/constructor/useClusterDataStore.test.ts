import { describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { setupStoreTest } from '../test/mountWithApp';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useClusterDataStore } from './useClusterDataStore';

type Handler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;

function setup(handler: Handler, host = 'http://127.0.0.1:9200') {
  const http = createMemoryHttp(handler);
  setupStoreTest(createMemoryPlatformContext({ http }));
  useConnectionStore().host = host;
  return { http, store: useClusterDataStore() };
}

/** Answers that the test releases one at a time, in any order. */
function gated() {
  const waiting: Array<{ url: string; resolve: (r: HttpResponse) => void; reject: (e: Error) => void }> = [];
  const handler: Handler = (req) => new Promise((resolve, reject) => waiting.push({ url: req.url, resolve, reject }));
  return { handler, waiting };
}

const catalogReply = { b: { aliases: { x: {} } }, a: { aliases: {} } };
const mappingReply = { b: { mappings: { properties: { user: { type: 'nested', properties: { name: { type: 'keyword' } } } } } } };
const text = (status: number, rawText: string): HttpResponse => ({ ok: status < 300, status, data: rawText, rawText });

describe('cluster-data catalog', () => {
  it('loads the catalog with GET _alias, raising loadingIndexes only the first time', async () => {
    const { handler, waiting } = gated();
    const { store, http } = setup(handler, ' http://127.0.0.1:9200/ ');
    const first = store.loadIndexes();
    expect(store.loadingIndexes).toBe(true);
    expect(http.requests[0]).toMatchObject({ url: 'http://127.0.0.1:9200/_alias', method: 'GET' });
    waiting.shift()!.resolve(jsonResponse(200, catalogReply));
    await first;
    expect(store.$state).toMatchObject({ loadingIndexes: false, catalogLoaded: true, indexesErrorKey: null });
    expect(store.indexes.map((e) => e.name)).toEqual(['a', 'b']);
    expect(store.aliases.map((g) => g.name)).toEqual(['x', 'no alias']);

    const second = store.loadIndexes();
    expect(store.loadingIndexes).toBe(false);
    expect(store.indexes).toHaveLength(2); // the previous lists stay until the reply arrives
    waiting.shift()!.resolve(jsonResponse(200, {}));
    await second;
    expect(store.indexes).toEqual([]);
  });

  it('does nothing without a host', async () => {
    const { store, http } = setup(() => jsonResponse(200, catalogReply), '  ');
    await store.loadIndexes();
    expect(http.requests).toHaveLength(0);
    expect(store.catalogLoaded).toBe(false);
  });

  it.each<[string, Handler, string | null]>([
    ['a not-ok reply', () => jsonResponse(403, { error: 'forbidden' }), 'HTTP 403'],
    ['a reply that is not JSON', () => text(200, '<html>proxy</html>'), 'Invalid cluster response'],
    ['a refused connection', () => Promise.reject(new Error('Connection refused')), 'Connection refused'],
    ['a failure without text', () => Promise.reject(new Error('')), null],
  ])('reports %s and empties the lists', async (_name, failing, detail) => {
    let fail = false;
    const { store } = setup((req) => (fail ? failing(req) : jsonResponse(200, catalogReply)));
    await store.loadIndexes();
    fail = true;
    await store.loadIndexes();
    expect(store.$state).toMatchObject({
      indexes: [],
      aliases: [],
      indexesErrorKey: 'constructor.indexesLoadFailed',
      indexesErrorDetail: detail,
      catalogLoaded: true,
      loadingIndexes: false,
    });
    fail = false;
    await store.loadIndexes();
    expect(store.indexesErrorKey).toBeNull();
    expect(store.indexes).toHaveLength(2);
  });

  it('counts an empty ok reply as an empty catalog', async () => {
    const { store } = setup(() => text(200, ''));
    await store.loadIndexes();
    expect(store.$state).toMatchObject({ indexes: [], indexesErrorKey: null, catalogLoaded: true });
  });

  it('drops a late catalog reply once a newer load or a reset has started', async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    const older = store.loadIndexes();
    useConnectionStore().host = 'http://other:9200';
    const newer = store.loadIndexes();
    waiting[1].resolve(jsonResponse(200, { fresh: {} }));
    await newer;
    waiting[0].resolve(jsonResponse(200, catalogReply));
    await older;
    expect(store.indexes.map((e) => e.name)).toEqual(['fresh']);

    const afterReset = store.loadIndexes();
    store.reset();
    waiting[2].reject(new Error('late failure'));
    await afterReset;
    expect(store.$state).toMatchObject({ indexes: [], indexesErrorKey: null, catalogLoaded: false, loadingIndexes: false });
  });

  it('reset empties everything and makes the next load a first load again', async () => {
    const { store } = setup((req) => jsonResponse(200, req.url.endsWith('_alias') ? catalogReply : mappingReply));
    await store.loadIndexes();
    await store.loadMapping('b');
    store.reset();
    expect(store.$state).toMatchObject({ indexes: [], aliases: [], fieldsMap: [], indexTypes: [], loadedMappingFor: null, catalogLoaded: false });
  });
});

describe('cluster-data mapping', () => {
  it('loads the mapping of an expression unencoded and skips a repeat while fields are known', async () => {
    const { store, http } = setup(() => jsonResponse(200, mappingReply));
    await store.loadMapping('orders-*,b');
    expect(http.requests.map((r) => r.url)).toEqual(['http://127.0.0.1:9200/orders-*,b/_mapping']);
    expect(store.loadedMappingFor).toBe('orders-*,b');
    expect(store.fieldsMap).toEqual([{ name: 'user.name', esType: 'keyword', nestedPath: 'user' }]);
    await store.loadMapping('orders-*,b');
    expect(http.requests).toHaveLength(1);
  });

  it('asks again for an index whose mapping had no fields', async () => {
    const { store, http } = setup(() => jsonResponse(200, { empty: { mappings: {} } }));
    await store.loadMapping('empty');
    await store.loadMapping('empty');
    expect(http.requests).toHaveLength(2);
  });

  it('joins a load already running for the same index', async () => {
    const { handler, waiting } = gated();
    const { store, http } = setup(handler);
    const a = store.loadMapping('b');
    const b = store.loadMapping('b');
    expect(http.requests).toHaveLength(1);
    waiting[0].resolve(jsonResponse(200, mappingReply));
    await Promise.all([a, b]);
    expect(store.fieldsMap).toHaveLength(1);
  });

  it.each<[string, Handler]>([
    ['a 404', () => jsonResponse(404, { error: 'index_not_found_exception' })],
    ['a reply that is not JSON', () => text(200, 'gateway')],
    ['a transport failure', () => Promise.reject(new Error('reset by peer'))],
  ])('fails silently on %s and leaves no field list', async (_name, failing) => {
    let fail = false;
    const { store } = setup((req) => (fail ? failing(req) : jsonResponse(200, mappingReply)));
    await store.loadMapping('b');
    fail = true;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await store.loadMapping('c');
    warn.mockRestore();
    expect(store.$state).toMatchObject({ fieldsMap: [], indexTypes: [], loadedMappingFor: null, loadingMapping: false });
  });

  it('keeps the fields of the index chosen last when an older reply arrives later', async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    const older = store.loadMapping('old');
    const newer = store.loadMapping('b');
    expect(store.loadingMapping).toBe(true);
    waiting[1].resolve(jsonResponse(200, mappingReply));
    await newer;
    waiting[0].resolve(jsonResponse(200, { old: { mappings: { properties: { stale: { type: 'long' } } } } }));
    await older;
    expect(store.loadedMappingFor).toBe('b');
    expect(store.fieldsMap.map((f) => f.name)).toEqual(['user.name']);

    const cleared = store.loadMapping('c');
    store.clearMapping();
    waiting[2].resolve(jsonResponse(200, mappingReply));
    await cleared;
    expect(store.$state).toMatchObject({ fieldsMap: [], loadedMappingFor: null, loadingMapping: false });
  });

  it('forgets the field list when the catalog of another host is loaded', async () => {
    const { store } = setup((req) => jsonResponse(200, req.url.endsWith('_alias') ? catalogReply : mappingReply));
    await store.loadIndexes();
    await store.loadMapping('b');
    await store.loadIndexes();
    expect(store.loadedMappingFor).toBe('b');
    useConnectionStore().host = 'http://127.0.0.1:9210';
    await store.loadIndexes();
    expect(store.loadedMappingFor).toBeNull();
  });
});

describe('cluster-data data streams', () => {
  const streamsReply = { data_streams: [{ name: 'logs-b' }, { name: 'logs-a' }, { name: 7 }, { name: 'logs-a' }, null] };
  const urls = (http: { requests: HttpRequest[] }) => http.requests.map((r) => r.url.replace('http://127.0.0.1:9200/', ''));

  it('reads the names when asked, once until the catalog is loaded again', async () => {
    const { store, http } = setup((req) => jsonResponse(200, req.url.includes('_data_stream') ? streamsReply : catalogReply));
    await store.loadIndexes();
    expect(store.dataStreams).toEqual([]);
    await store.loadDataStreams();
    await store.loadDataStreams();
    expect(store.dataStreams).toEqual(['logs-a', 'logs-b']);
    await store.loadIndexes();
    await store.loadDataStreams();
    expect(urls(http)).toEqual(['_alias', '_data_stream?filter_path=data_streams.name', '_alias', '_data_stream?filter_path=data_streams.name']);
  });

  it.each<[string, Handler]>([
    ['a cluster without data streams', () => jsonResponse(404, { error: 'no handler found' })],
    ['a refusal', () => jsonResponse(403, { error: 'forbidden' })],
    ['a reply of another shape', () => jsonResponse(200, { data_streams: 'none' })],
    ['a failed connection', () => Promise.reject(new Error('Connection refused'))],
  ])('leaves no names after %s', async (_name, handler) => {
    const { store } = setup(handler);
    await expect(store.loadDataStreams()).resolves.toBeUndefined();
    expect(store.dataStreams).toEqual([]);
  });

  it('keeps names read while the same catalog is loaded again', async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    const reading = store.loadDataStreams();
    const loading = store.loadIndexes();
    waiting[1].resolve(jsonResponse(200, catalogReply));
    await loading;
    waiting[0].resolve(jsonResponse(200, streamsReply));
    await reading;
    expect(store.dataStreams).toEqual(['logs-a', 'logs-b']);
  });

  it("drops names read for a host that is no longer the catalog's", async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    const reading = store.loadDataStreams();
    store.reset();
    waiting[0].resolve(jsonResponse(200, streamsReply));
    await reading;
    expect(store.dataStreams).toEqual([]);
  });
});
