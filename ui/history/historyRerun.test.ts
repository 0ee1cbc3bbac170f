import { describe, expect, it, vi } from 'vitest';
import { createApp } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse } from '../platform/memoryPlatform';
import { setupStoreTest } from '../test/mountWithApp';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { useConstructorStore } from '../constructor/useConstructorStore';
import { useDirectQueryStore } from '../direct/useDirectQueryStore';
import { useConnectionStore } from '../servers/useConnectionStore';
import { applyHistoryEntry, onHostConnected } from './historyRerun';
import type { HistoryEntry } from './queryHistory';

const HOST = 'http://127.0.0.1:9200';
const directEntry = (method: string, url = '_cat/indices'): HistoryEntry => ({
  type: 'direct',
  direct_query_type: method,
  direct_index: '',
  direct_url: url,
  direct_query: '',
  direct_query_variables: [],
});

async function setup(options: { history?: HistoryEntry[]; route?: string; status?: 'connected' | 'idle' } = {}) {
  const storage = createMemoryStorage(options.history ? { [`vaq_${HOST}`]: options.history } : {});
  const http = createMemoryHttp(() => jsonResponse(200, { hits: { total: 0, hits: [] } }));
  const { pinia } = setupStoreTest(createMemoryPlatformContext({ storage, http }));
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['constructor', 'direct', 'history'].map((name) => ({ path: `/${name}`, name, component: {} })),
  });
  await router.push(`/${options.route ?? 'history'}`);
  createApp({}).use(pinia).use(router);
  const connection = useConnectionStore();
  connection.host = HOST;
  connection.status = options.status ?? 'connected';
  vi.spyOn(useClusterDataStore(), 'loadIndexes').mockResolvedValue();
  return { storage, http, router, connection, direct: useDirectQueryStore(), constructor: useConstructorStore() };
}

describe('onHostConnected on a first connection', () => {
  it.each([
    ['a GET is restored and run', directEntry('GET'), 1],
    ['a POST search is restored and run', directEntry('POST', 'products/_search'), 1],
    ['a PUT is restored but not run', directEntry('PUT'), 0],
    ['a DELETE is restored but not run', directEntry('DELETE'), 0],
    ['a stored " PUT" is a PUT', directEntry(' PUT'), 0],
    ['a stored "delete" is a DELETE', directEntry('delete'), 0],
    ['a POST that adds a document is restored but not run', directEntry('POST', 'ux-test/_doc'), 0],
    ['a POST that deletes by query is restored but not run', directEntry('post', 'ux-test/_delete_by_query'), 0],
    ['a POST to an index named like an endpoint is not run', directEntry('POST', 'my_search_idx/_doc'), 0],
  ])('with empty forms the newest entry comes back: %s', async (_n, newest, sent) => {
    const { http, router, direct } = await setup({ history: [newest, directEntry('GET', 'older')] });
    await onHostConnected(null);
    expect(router.currentRoute.value.name).toBe('direct');
    expect(direct.query.direct_url).toBe(newest.type === 'direct' ? newest.direct_url : '');
    expect(direct.editorTab).toBe('editor');
    expect(http.requests).toHaveLength(sent);
    expect(direct.executing).toBe(false);
  });

  it.each([
    ['an index is searched', 'products', [`${HOST}/products/_search`]],
    // x/_doc/_search would store a document with the id "_search".
    ['an index text that names a document endpoint is put back but not searched', 'ux-test/_doc', []],
  ])('runs a constructor entry in the constructor view: %s', async (_n, index, urls) => {
    const entry: HistoryEntry = { type: 'constructor', index, size: 5, page: 1, parts: [], sourceFields: [], sort: [] };
    const { http, router, constructor } = await setup({ history: [entry] });
    await onHostConnected(null);
    expect(router.currentRoute.value.name).toBe('constructor');
    expect(constructor.getQuery().index).toBe(index);
    expect(http.requests.map((r) => r.url).filter((url) => url.endsWith('_search'))).toEqual(urls);
  });

  it.each([
    ['a direct path', (s: Awaited<ReturnType<typeof setup>>) => (s.direct.query.direct_url = 'x')],
    ['a direct body', (s: Awaited<ReturnType<typeof setup>>) => (s.direct.query.direct_query = '{}')],
    ['a constructor index', (s: Awaited<ReturnType<typeof setup>>) => (s.constructor.getQuery().index = 'x')],
  ])('restores nothing when a form holds %s', async (_n, fill) => {
    const s = await setup({ history: [directEntry('GET')] });
    fill(s);
    await onHostConnected(null);
    expect(s.router.currentRoute.value.name).toBe('history');
    expect(s.http.requests).toHaveLength(0);
  });

  it('restores nothing while not connected, and never throws into the connection', async () => {
    const s = await setup({ history: [directEntry('GET')], status: 'idle' });
    await onHostConnected(null);
    expect(s.router.currentRoute.value.name).toBe('history');
    s.connection.status = 'connected';
    s.storage.get = async () => {
      throw new Error('storage gone');
    };
    await expect(onHostConnected(null)).resolves.toBeUndefined();
  });
});

describe('onHostConnected after a switch of cluster', () => {
  it.each([
    ['a GET on the direct view runs again', 'direct', 'GET', '_cluster/health', 1],
    ['a POST search on the direct view runs again', 'direct', 'POST', 'x/_count', 1],
    ['a PUT on the direct view is not run', 'direct', 'PUT', '_cluster/health', 0],
    ['a POST that adds a document is not run', 'direct', 'POST', 'x/_doc', 0],
    ['the history view runs nothing', 'history', 'GET', '_cluster/health', 0],
  ])('%s, and old results are cleared', async (_n, route, method, url, sent) => {
    const s = await setup({ route });
    Object.assign(s.direct.query, { direct_query_type: method, direct_url: url });
    s.direct.resultData = { old: true };
    s.constructor.resultData = { old: true };
    await onHostConnected('http://old:9200');
    expect(s.http.requests.filter((r) => r.url === `${HOST}/${url}`)).toHaveLength(sent);
    expect(s.constructor.resultData ?? null).toBeNull();
    if (sent === 0) expect(s.direct.resultData).toBeNull();
    else expect(s.direct.resultData).toEqual({ hits: { total: 0, hits: [] } });
  });

  it('searches again on the constructor view only when an index is chosen', async () => {
    const s = await setup({ route: 'constructor' });
    s.constructor.getQuery().index = 'products';
    await onHostConnected('http://old:9200');
    expect(s.http.requests.map((r) => r.url)).toContain(`${HOST}/products/_search`);
  });
});

describe('applyHistoryEntry (a click on an entry)', () => {
  it.each([
    ['a GET is run', directEntry('GET', '_cat/health'), 1],
    ['a POST count is run', directEntry('POST', 'logs/_count'), 1],
    ['a POST that adds a document waits for Exec', directEntry('POST', 'logs/_doc?refresh=true'), 0],
    ['a POST update by query waits for Exec', directEntry('POST', 'logs/_update_by_query'), 0],
    ['a stored " put" waits for Exec', directEntry(' put', '_search'), 0],
  ])('%s', async (_n, entry, sent) => {
    const s = await setup();
    await applyHistoryEntry(entry);
    expect(s.router.currentRoute.value.name).toBe('direct');
    expect(s.direct.query.direct_url).toBe(entry.type === 'direct' ? entry.direct_url : '');
    expect(s.http.requests).toHaveLength(sent);
  });
});
