import { describe, expect, it, vi } from 'vitest';
import { createApp } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse } from '../platform/memoryPlatform';
import { setupStoreTest } from '../test/mountWithApp';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { useConstructorStore } from '../constructor/useConstructorStore';
import { useDirectQueryStore } from '../direct/useDirectQueryStore';
import { useConnectionStore } from '../servers/useConnectionStore';
import { onHostConnected } from './historyRerun';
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
    ['a GET is restored and run', directEntry('GET'), 1, 'editor'],
    ['a PUT is restored but not run', directEntry('PUT'), 0, 'editor'],
    ['a DELETE is restored but not run', directEntry('DELETE'), 0, 'editor'],
  ])('with empty forms the newest entry comes back: %s', async (_n, newest, sent, tab) => {
    const { http, router, direct } = await setup({ history: [newest, directEntry('GET', 'older')] });
    await onHostConnected(null);
    expect(router.currentRoute.value.name).toBe('direct');
    expect(direct.query.direct_url).toBe('_cat/indices');
    expect(direct.editorTab).toBe(tab);
    expect(http.requests.filter((r) => r.url.endsWith('/_cat/indices'))).toHaveLength(sent);
  });

  it('runs a constructor entry in the constructor view', async () => {
    const entry: HistoryEntry = { type: 'constructor', index: 'products', size: 5, page: 1, parts: [], sourceFields: [] };
    const { http, router, constructor } = await setup({ history: [entry] });
    await onHostConnected(null);
    expect(router.currentRoute.value.name).toBe('constructor');
    expect(constructor.getQuery().index).toBe('products');
    expect(http.requests.map((r) => r.url)).toContain(`${HOST}/products/_search`);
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
    ['a GET on the direct view runs again', 'direct', 'GET', 1],
    ['a PUT on the direct view is not run', 'direct', 'PUT', 0],
    ['the history view runs nothing', 'history', 'GET', 0],
  ])('%s, and old results are cleared', async (_n, route, method, sent) => {
    const s = await setup({ route });
    Object.assign(s.direct.query, { direct_query_type: method, direct_url: '_cluster/health' });
    s.direct.resultData = { old: true };
    s.constructor.resultData = { old: true };
    await onHostConnected('http://old:9200');
    expect(s.http.requests.filter((r) => r.url === `${HOST}/_cluster/health`)).toHaveLength(sent);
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
