import { describe, expect, it } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { useConnectionStore } from '../servers/useConnectionStore';
import { setupStoreTest } from '../test/mountWithApp';
import { useIndexesStore } from './useIndexesStore';

const HOST = 'http://127.0.0.1:9200';
const cat = [
  { health: 'green', status: 'open', index: 'logs-1', pri: '1', rep: '0', 'docs.count': '10', 'store.size': '2048' },
  { health: 'yellow', status: 'open', index: 'logs-2', pri: '1', rep: '1', 'docs.count': '3', 'store.size': '100' },
  { health: 'green', status: 'open', index: '.system', pri: '1', rep: '0', 'docs.count': '1', 'store.size': '1' },
];

type Handler = (req: HttpRequest) => HttpResponse | Error;

function setup(write: Handler = () => jsonResponse(200, { acknowledged: true }), reads: Record<string, Handler> = {}) {
  const http = createMemoryHttp(async (req) => {
    const path = req.url.slice(HOST.length + 1);
    const route = path.split('?')[0];
    const handler = req.method === 'GET' ? (reads[route] ?? (() => (route === '_cat/indices' ? jsonResponse(200, cat) : jsonResponse(404, { error: 'no' })))) : write;
    const answer = handler(req);
    if (answer instanceof Error) throw answer;
    return answer;
  });
  setupStoreTest(createMemoryPlatformContext({ http }));
  const connection = useConnectionStore();
  connection.host = HOST;
  connection.status = 'connected';
  const store = useIndexesStore();
  const writes = () => http.requests.filter((req) => req.method !== 'GET').map((req) => `${req.method} ${req.url.slice(HOST.length + 1)}${req.body ? ` ${req.body}` : ''}`);
  return { http, store, writes };
}

describe('loading', () => {
  it('reads only, hides system names until asked, and reads hidden ones with expand_wildcards=all', async () => {
    const { http, store, writes } = setup();
    await store.load();
    expect(store.shownRows.map((row) => row.name)).toEqual(['logs-1', 'logs-2']);
    expect(store.autoRefreshSec).toBe(0);
    store.filter = 'logs-?';
    store.setIncludeHidden(true);
    await settle();
    expect(http.requests.at(-3)?.url).toContain('expand_wildcards=all');
    store.filter = '';
    expect(store.shownRows.map((row) => row.name)).toEqual(['.system', 'logs-1', 'logs-2']);
    expect(writes()).toEqual([]);
  });

  it('takes a 404 or 400 from _data_stream and a failed alias list as none', async () => {
    const { store } = setup(undefined, { _data_stream: () => jsonResponse(400, { error: 'no handler' }), '_cat/aliases': () => new Error('reset') });
    await store.load();
    expect(store.rows.map((row) => [row.name, row.dataStream, row.aliases])).toContainEqual(['logs-1', null, []]);
  });

  it('keeps the last list when a refresh fails, and shows why', async () => {
    let fail = false;
    const { store } = setup(undefined, { '_cat/indices': () => (fail ? jsonResponse(503, { error: 'busy' }) : jsonResponse(200, cat)) });
    await store.load();
    fail = true;
    await store.load();
    expect(store.rows).toHaveLength(3);
    expect(store.loadError).toContain('busy');
  });
});

describe('actions', () => {
  it.each([
    ['close', 'POST logs-1,logs-2/_close'],
    ['open', 'POST logs-1,logs-2/_open'],
    ['refresh', 'POST logs-1,logs-2/_refresh'],
    ['flush', 'POST logs-1,logs-2/_flush'],
    ['forcemerge', 'POST logs-1,logs-2/_forcemerge'],
    ['clear-cache', 'POST logs-1,logs-2/_cache/clear'],
    ['delete', 'DELETE logs-1,logs-2'],
  ] as const)('%s sends one request naming the indexes and shows the answer', async (action, sent) => {
    const { store, writes } = setup();
    await store.load();
    expect(await store.runAction(action, ['logs-1', 'logs-2'])).toBe(true);
    expect(writes()).toEqual([sent]);
    expect(store.outcome).toMatchObject({ ok: true, action, count: 2 });
    expect(store.outcome?.detail).toContain('acknowledged');
  });

  it.each([
    ['close', (): HttpResponse | Error => jsonResponse(403, { error: { type: 'security_exception', reason: 'denied' } })],
    ['delete', (): HttpResponse | Error => jsonResponse(400, { error: 'index_closed' })],
    ['forcemerge', (): HttpResponse | Error => new Error('Connection reset')],
  ] as const)('a refused %s shows the cluster error and the list stays as it was', async (action, answer) => {
    const { store, http } = setup(answer);
    await store.load();
    const before = store.rows;
    const reads = http.requests.length;
    expect(await store.runAction(action, ['logs-1'])).toBe(false);
    expect(store.outcome?.ok).toBe(false);
    expect(store.outcome?.detail).toMatch(/denied|index_closed|Connection reset/);
    expect(store.rows).toBe(before);
    expect(http.requests.length).toBe(reads + 1);
  });

  it('never sends a pattern or _all', async () => {
    const { store, writes } = setup();
    await store.load();
    for (const names of [['*'], ['_all'], ['logs-*'], ['logs-1', 'a,b']]) expect(await store.runAction('delete', names)).toBe(false);
    expect(writes()).toEqual([]);
    expect(store.outcome?.ok).toBe(false);
  });

  it('stops at the first refused group of a long list and says so', async () => {
    let calls = 0;
    const { store, writes } = setup(() => (++calls === 2 ? jsonResponse(500, { error: 'second' }) : jsonResponse(200, { acknowledged: true })));
    await store.load();
    const names = Array.from({ length: 1500 }, (_, i) => `index-${i}`);
    expect(await store.runAction('close', names)).toBe(false);
    expect(writes()).toHaveLength(2);
    expect(store.outcome?.detail).toContain('second');
  });

  it('creates an index and changes aliases; a refusal is shown and the form problem named', async () => {
    const { store, writes } = setup((req) => (req.url.endsWith('_aliases') ? jsonResponse(404, { error: 'alias_missing' }) : jsonResponse(200, { acknowledged: true })));
    await store.load();
    expect(await store.createIndex({ name: 'Bad', shards: '1', replicas: '0', body: '' })).toEqual({ problem: 'name' });
    expect(await store.createIndex({ name: 'ixview-new', shards: '1', replicas: '0', body: '' })).toEqual({ sent: true });
    expect(await store.changeAlias({ kind: 'move', alias: 'cur', from: 'logs-1', to: 'logs-2' })).toBe(false);
    expect(store.outcome).toMatchObject({ ok: false, action: 'alias' });
    expect(store.outcome?.detail).toContain('alias_missing');
    expect(writes()).toEqual([
      'PUT ixview-new {"settings":{"index":{"number_of_shards":1,"number_of_replicas":0}}}',
      'POST _aliases {"actions":[{"remove":{"index":"logs-1","alias":"cur"}},{"add":{"index":"logs-2","alias":"cur"}}]}',
    ]);
  });

  it('sends nothing while not connected', async () => {
    const { store, writes } = setup();
    useConnectionStore().status = 'idle';
    expect(await store.runAction('delete', ['logs-1'])).toBe(false);
    expect(writes()).toEqual([]);
  });
});

async function settle() {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}
