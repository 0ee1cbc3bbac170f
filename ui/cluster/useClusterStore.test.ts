import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse } from '../platform/memoryPlatform';
import { STORAGE_KEYS } from '../platform/storageKeys';
import type { HttpRequest, HttpResponse, KeyValueStorage } from '../platform/types';
import { useConnectionStore } from '../servers/useConnectionStore';
import { setupStoreTest } from '../test/mountWithApp';
import { useClusterStore } from './useClusterStore';

const HOST = 'http://127.0.0.1:9200';

const clusterState = {
  master_node: 'n1',
  nodes: { n1: { name: 'one' }, n2: { name: 'two' } },
  routing_nodes: {
    unassigned: [{ index: 'logs', shard: 0, primary: false, state: 'UNASSIGNED' }],
    nodes: { n1: [{ index: 'logs', shard: 0, primary: true, state: 'STARTED' }], n2: [] },
  },
  metadata: { indices: { logs: { settings: {} } } },
};
const nodesInfo = { cluster_name: 'zt', _nodes: { total: 2, successful: 2, failed: 0 }, nodes: { n1: { name: 'one', roles: ['master'] }, n2: { name: 'two' } } };
const nodesStats = (cpu: number) => ({ nodes: { n1: { os: { cpu: { percent: cpu } } }, n2: { os: { cpu: { percent: cpu + 1 } } } } });

type Answer = HttpResponse | Promise<HttpResponse> | Error;
type Script = Record<string, (req: HttpRequest) => Answer>;

function pathOf(req: HttpRequest) {
  return req.url.slice(HOST.length + 1);
}

/** A transport answering by path; unknown paths get 404, an Error is thrown as a transport failure. */
function scriptedHttp(script: Script) {
  return createMemoryHttp(async (req) => {
    const answer = script[pathOf(req)]?.(req) ?? jsonResponse(404, { error: 'no' });
    if (answer instanceof Error) throw answer;
    return answer;
  });
}

let cpu = 0;
const readable: Script = {
  _nodes: () => jsonResponse(200, nodesInfo),
  '_cluster/health': () => jsonResponse(200, { status: 'yellow', unassigned_shards: 1 }),
  '_cluster/state': () => jsonResponse(200, clusterState),
  _stats: () => jsonResponse(200, { _all: {} }),
  '_nodes/stats': () => jsonResponse(200, nodesStats((cpu += 10))),
};

function setup(script: Script, storage: KeyValueStorage = createMemoryStorage()) {
  const http = scriptedHttp(script);
  setupStoreTest(createMemoryPlatformContext({ http, storage }));
  const connection = useConnectionStore();
  connection.host = HOST;
  connection.status = 'connected';
  const store = useClusterStore();
  return { http, store, connection, paths: () => http.requests.map(pathOf) };
}

beforeEach(() => {
  cpu = 0;
});
afterEach(() => {
  vi.useRealTimers();
});

describe('loadCluster', () => {
  it('asks for nodes and health, then the state, then the statistics, and reads them all', async () => {
    const { store, paths, http } = setup(readable);
    await store.loadCluster();
    expect(paths()).toEqual(['_nodes', '_cluster/health', '_cluster/state', '_stats', '_nodes/stats']);
    expect(http.requests.every((r) => r.method === 'GET' && r.body === undefined)).toBe(true);
    expect(store.routingSource).toBe('cluster_state');
    expect(store.nodes.map((n) => n.id)).toEqual(['unassigned', 'n1', 'n2']);
    expect(store.visibleNodes.map((n) => n.id)).toEqual(['unassigned', 'n1']);
    expect(store.nodesInfo.clusterName).toBe('zt');
    expect(store.clusterHealth?.status).toBe('yellow');
    expect(store.statFieldHints).toEqual(['os.cpu.percent']);
    expect(store.statSeries).toEqual({});
    expect([store.loading, store.errorKey]).toEqual([false, null]);
  });

  it('falls back to the _cat listings when the state cannot be read', async () => {
    const { store, paths } = setup({
      ...readable,
      '_cluster/state': () => jsonResponse(403, { error: 'forbidden' }),
      '_cat/shards?format=json': () =>
        jsonResponse(200, [
          { index: 'logs', shard: '0', prirep: 'p', state: 'STARTED', node: 'two' },
          { index: 'logs', shard: '0', prirep: 'r', state: 'UNASSIGNED', node: null },
        ]),
      '_cat/master?format=json': () => jsonResponse(200, [{ node: 'two' }]),
    });
    await store.loadCluster();
    expect(paths().slice(2, 5)).toEqual(['_cluster/state', '_cat/shards?format=json', '_cat/master?format=json']);
    expect(store.routingSource).toBe('cat_shards');
    expect(store.nodes.map((n) => [n.id, n.master])).toEqual([
      ['n2', 'master'],
      ['unassigned', null],
    ]);
    expect(store.indexesMetadata).toEqual({});
  });

  it.each([
    ['state ok but empty, listing failing', () => jsonResponse(200, {}), 'cluster_state', null],
    ['both failing', () => jsonResponse(500, null), null, 'cluster.loadFailed'],
  ])('%s', async (_label, state, source, errorKey) => {
    const { store } = setup({ ...readable, '_cluster/state': state, '_cat/shards?format=json': () => jsonResponse(403, null) });
    await store.loadCluster();
    expect([store.routingSource, store.errorKey, store.loading]).toEqual([source, errorKey, false]);
  });

  it('keeps the previous layout but reports the failure when the layout cannot be read again', async () => {
    let broken = false;
    const { store } = setup({ ...readable, '_cluster/state': () => (broken ? jsonResponse(500, null) : jsonResponse(200, clusterState)) });
    await store.loadCluster();
    broken = true;
    await store.loadCluster();
    expect(store.nodes).toHaveLength(3);
    expect([store.errorKey, store.errorDetail]).toEqual(['cluster.loadFailed', null]);
  });

  it('reports a transport failure with its message and keeps what was already read', async () => {
    const { store } = setup({ ...readable, '_cluster/state': () => new Error('connection refused') });
    await store.loadCluster();
    expect([store.errorKey, store.errorDetail, store.loading]).toEqual(['cluster.loadFailed', 'connection refused', false]);
    expect(store.nodesInfo.clusterName).toBe('zt');
  });

  it('keeps the previous node info when "_nodes" fails, and drops health when it fails', async () => {
    let failing = false;
    const { store } = setup({
      ...readable,
      _nodes: () => (failing ? jsonResponse(401, null) : jsonResponse(200, nodesInfo)),
      '_cluster/health': () => (failing ? jsonResponse(401, null) : jsonResponse(200, { status: 'green' })),
    });
    await store.loadCluster();
    failing = true;
    await store.loadCluster();
    expect(store.nodesInfo.clusterName).toBe('zt');
    expect(store.clusterHealth).toBeNull();
  });

  it('sends nothing while not connected', async () => {
    const { store, connection, paths } = setup(readable);
    connection.status = 'idle';
    await store.loadCluster();
    await store.fetchStats();
    expect(paths()).toEqual([]);
    expect(store.errorKey).toBe('connection.notConnected');
  });

  it('leaves the statistics out when they get no answer within the poll deadline, and ends the load with the layout', async () => {
    vi.useFakeTimers();
    const { store } = setup({ ...readable, '_nodes/stats': () => new Promise<HttpResponse>(() => {}) });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    let done = false;
    void store.loadCluster().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(9999);
    expect([done, store.loading, store.nodes.length]).toEqual([false, true, 3]);
    await vi.advanceTimersByTimeAsync(1);
    expect([done, store.loading, store.errorKey, store.nodesStats]).toEqual([true, false, null, null]);
  });

  it('drops answers that arrive after the data was reset for another host', async () => {
    let release: ((r: HttpResponse) => void) | null = null;
    const { store } = setup({ ...readable, '_cluster/state': () => new Promise((resolve) => (release = resolve)) });
    const loading = store.loadCluster();
    await vi.waitFor(() => expect(release).not.toBeNull());
    store.resetClusterData();
    release!(jsonResponse(200, clusterState));
    await loading;
    expect(store.nodes).toEqual([]);
    expect(store.loading).toBe(false);
  });
});

describe('monitoring', () => {
  async function flush() {
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  }

  it('polls at once and then every interval, collecting samples, and stopping keeps them', async () => {
    vi.useFakeTimers();
    const { store, paths } = setup(readable);
    store.selectTemplate(store.defaultTemplates[0]);
    store.monitoringIntervalSec = 2;
    store.startMonitoring();
    await flush();
    expect(paths()).toEqual(['_stats', '_nodes/stats']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(paths()).toHaveLength(4);
    expect(store.statSeriesFor('n1', store.statParams[0])).toEqual([10, 20]);
    store.stopMonitoring();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(paths()).toHaveLength(4);
    expect([store.monitoringEnabled, store.monitoringWasStarted]).toEqual([false, true]);
    await store.fetchStats();
    expect(store.statSeriesFor('n1', store.statParams[0])).toEqual([10, 20, 30]);
  });

  it('restarts at the new interval, through the clamp, when the interval is committed while running', async () => {
    vi.useFakeTimers();
    const { store, paths } = setup(readable);
    store.startMonitoring();
    await flush();
    store.monitoringIntervalSec = 0;
    store.onMonitoringIntervalInput();
    await flush();
    expect(paths()).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(2999);
    expect(paths()).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(paths()).toHaveLength(6);
    store.stopMonitoring();
  });

  it('skips ticks while a poll is still waiting, and goes on after a failed poll', async () => {
    vi.useFakeTimers();
    const pending: Array<(r: HttpResponse | Error) => void> = [];
    const { store, paths } = setup({
      ...readable,
      '_nodes/stats': () => new Promise<HttpResponse>((resolve, reject) => pending.push((r) => (r instanceof Error ? reject(r) : resolve(r)))),
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    store.monitoringIntervalSec = 1;
    store.startMonitoring();
    await vi.advanceTimersByTimeAsync(5000);
    expect(paths()).toEqual(['_stats', '_nodes/stats']);
    pending[0](new Error('timed out'));
    await flush();
    await vi.advanceTimersByTimeAsync(1000);
    expect(paths()).toHaveLength(4);
    expect(store.monitoringEnabled).toBe(true);
    expect(warn).toHaveBeenCalled();
    store.stopMonitoring();
  });

  describe('a node that never answers its statistics', () => {
    const OTHER = 'http://127.0.0.1:9201';
    /** "_nodes/stats" of the first host never answers and ignores cancelling; the other host answers. */
    function silentFirstHost() {
      const http = createMemoryHttp(async (req) => {
        if (req.url === `${HOST}/_nodes/stats`) return new Promise<HttpResponse>(() => {});
        return jsonResponse(200, req.url.endsWith('/_nodes/stats') ? nodesStats((cpu += 10)) : { _all: {} });
      });
      setupStoreTest(createMemoryPlatformContext({ http }));
      const connection = useConnectionStore();
      connection.host = HOST;
      connection.status = 'connected';
      const store = useClusterStore();
      store.selectTemplate(store.defaultTemplates[0]);
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const sent = (url: string) => http.requests.filter((r) => r.url === url);
      return { http, store, connection, sent };
    }

    it('cancels the poll at its deadline, the interval but at least 10 s, and the next tick polls again', async () => {
      vi.useFakeTimers();
      const { store, sent } = silentFirstHost();
      store.monitoringIntervalSec = 1;
      store.startMonitoring();
      await vi.advanceTimersByTimeAsync(9999);
      expect(sent(`${HOST}/_nodes/stats`)).toHaveLength(1);
      const first = sent(`${HOST}/_nodes/stats`)[0];
      expect(first.signal?.aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(first.signal?.aborted).toBe(true);
      await vi.advanceTimersByTimeAsync(1000);
      expect(sent(`${HOST}/_nodes/stats`)).toHaveLength(2);

      store.monitoringIntervalSec = 30;
      store.onMonitoringIntervalInput();
      await vi.advanceTimersByTimeAsync(29_999);
      expect(sent(`${HOST}/_nodes/stats`)).toHaveLength(3);
      await vi.advanceTimersByTimeAsync(1);
      expect(sent(`${HOST}/_nodes/stats`)).toHaveLength(4);
      expect(store.monitoringEnabled).toBe(true);
      store.stopMonitoring();
    });

    it.each([
      ['another host connected while the view is closed (no reset)', false],
      ['another host after the view reset its data', true],
    ])('%s is polled at once, and its values keep coming', async (_label, reset) => {
      vi.useFakeTimers();
      const { store, connection, sent } = silentFirstHost();
      store.monitoringIntervalSec = 1;
      store.startMonitoring();
      await vi.advanceTimersByTimeAsync(2000);
      connection.host = OTHER;
      if (reset) {
        store.resetClusterData();
        store.startMonitoring();
      }
      await vi.advanceTimersByTimeAsync(reset ? 0 : 1000);
      expect(sent(`${OTHER}/_nodes/stats`)).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(3000);
      expect(sent(`${OTHER}/_nodes/stats`)).toHaveLength(4);
      expect(store.statSeriesFor('n1', store.statParams[0])).toEqual([10, 20, 30, 40]);
      expect(store.statValue('n1', store.statParams[0])).toBe(40);
      store.stopMonitoring();
    });

    it('a late answer of a cancelled poll writes nothing', async () => {
      vi.useFakeTimers();
      let release: ((r: HttpResponse) => void) | null = null;
      const { store } = setup({ ...readable, '_nodes/stats': () => new Promise<HttpResponse>((resolve) => (release ??= resolve)) });
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      store.selectTemplate(store.defaultTemplates[0]);
      store.monitoringIntervalSec = 1;
      store.startMonitoring();
      await vi.advanceTimersByTimeAsync(10_000);
      store.stopMonitoring();
      release!(jsonResponse(200, nodesStats(55)));
      await flush();
      expect([store.nodesStats, store.statSeries]).toEqual([null, {}]);
    });
  });

  it('does nothing on ticks while disconnected, and a reset stops polling and empties the charts', async () => {
    vi.useFakeTimers();
    const { store, connection, paths } = setup(readable);
    store.selectTemplate(store.defaultTemplates[0]);
    store.startMonitoring();
    await flush();
    connection.status = 'connecting';
    await vi.advanceTimersByTimeAsync(9000);
    expect(paths()).toHaveLength(2);
    store.resetClusterData();
    expect([store.monitoringEnabled, store.monitoringWasStarted, store.statSeries]).toEqual([false, false, {}]);
  });

  it('reads and writes the interval per host through the clamp', async () => {
    const storage = createMemoryStorage({ [`vaq_cluster_monitoring_${HOST}`]: '7s' });
    const { store, connection } = setup(readable, storage);
    await store.loadMonitoringInterval();
    expect(store.monitoringIntervalSec).toBe(7);
    store.monitoringIntervalSec = 99999;
    await store.saveMonitoringInterval();
    expect(storage.texts.get(`vaq_cluster_monitoring_${HOST}`)).toBe('"3600"');
    connection.host = 'http://other:9200';
    await store.loadMonitoringInterval();
    expect(store.monitoringIntervalSec).toBe(3);
  });
});

describe('templates', () => {
  it('saves, saves as and deletes user templates, keeping ids and the default selected after delete', async () => {
    const storage = createMemoryStorage();
    const { store } = setup(readable, storage);
    vi.spyOn(Date, 'now').mockReturnValue(111);
    await store.loadUserTemplates();
    expect(store.activeTemplate?.name).toBe('default');
    store.beginSaveTemplateAs();
    store.saveTemplateName = ' mine ';
    expect(await store.saveTemplate()).toBe(true);
    const first = store.activeTemplate!;
    expect([first.id, first.name, first.group]).toEqual([111, 'mine', 'my']);

    store.statParams[0].name = 'jvm.gc';
    store.beginSaveTemplate();
    expect(store.saveTemplateName).toBe('mine');
    store.saveTemplateName = 'renamed';
    await store.saveTemplate();
    expect(store.userTemplates.map((t) => [t.id, t.name, t.statsParams[0].name])).toEqual([[111, 'renamed', 'jvm.gc']]);

    vi.spyOn(Date, 'now').mockReturnValue(222);
    store.beginSaveTemplateAs();
    store.saveTemplateName = 'renamed';
    await store.saveTemplate();
    expect(store.userTemplates.map((t) => t.id)).toEqual([111, 222]);
    expect(JSON.parse(storage.texts.get(STORAGE_KEYS.clusterParamTemplates)!)).toHaveLength(2);

    expect(await store.deleteActiveTemplate()).toBe(true);
    expect(store.userTemplates.map((t) => t.id)).toEqual([111]);
    expect(store.activeTemplate).toBe(store.allTemplates[0]);
    expect(await store.deleteActiveTemplate()).toBe(false);
    vi.restoreAllMocks();
  });

  it('changes nothing and says so when storage refuses the write', async () => {
    const storage = createMemoryStorage();
    const { store } = setup(readable, storage);
    await store.loadUserTemplates();
    storage.set = async () => {
      throw new Error('quota exceeded');
    };
    store.beginSaveTemplateAs();
    store.saveTemplateName = 'x';
    expect(await store.saveTemplate()).toBe(false);
    expect([store.userTemplates, store.activeTemplate?.name, store.showTemplateSaveForm]).toEqual([[], 'default', true]);
    expect(store.saveErrorDetail).toBe('quota exceeded');
    expect(await store.saveMonitoringInterval()).toBe(false);
  });

  it('keeps the active template when loading again, and working rows are copies', async () => {
    const storage = createMemoryStorage({ [STORAGE_KEYS.clusterParamTemplates]: [{ id: 5, name: 'stored', statsParams: [] }] });
    const { store } = setup(readable, storage);
    await store.loadUserTemplates();
    store.selectTemplate(store.userTemplates[0]);
    await storage.set(STORAGE_KEYS.clusterParamTemplates, []);
    await store.loadUserTemplates();
    expect(store.activeTemplate?.name).toBe('stored');
    store.selectTemplate(store.defaultTemplates[0]);
    store.statParams[0].name = 'edited';
    expect(store.defaultTemplates[0].statsParams[0].name).toBe('os.cpu.percent');
  });
});

describe('a node that leaves the cluster', () => {
  it('disappears on the next load, while its samples stay and polling goes on', async () => {
    vi.useFakeTimers();
    let gone = false;
    const { store } = setup({
      ...readable,
      '_cluster/state': () =>
        jsonResponse(200, gone ? { ...clusterState, routing_nodes: { unassigned: [], nodes: { n1: clusterState.routing_nodes.nodes.n1 } } } : clusterState),
      '_nodes/stats': () => jsonResponse(200, gone ? { nodes: { n1: { os: { cpu: { percent: 1 } } } } } : nodesStats((cpu += 10))),
    });
    store.selectTemplate(store.defaultTemplates[0]);
    await store.loadCluster();
    store.expandAllNodes();
    store.startMonitoring();
    await vi.advanceTimersByTimeAsync(3000);
    gone = true;
    await vi.advanceTimersByTimeAsync(3000);
    await store.loadCluster();
    expect(store.nodes.map((n) => n.id)).toEqual(['unassigned', 'n1']);
    expect(store.statSeriesFor('n2', store.statParams[0])).toHaveLength(2);
    expect(store.statSeriesFor('n1', store.statParams[0])).toHaveLength(4);
    expect(store.statValue('n2', store.statParams[0])).toBe('-');
    expect([store.monitoringEnabled, store.errorKey]).toEqual([true, null]);
    store.stopMonitoring();
  });
});

describe('popups and nodes', () => {
  it('opens only what it has data for', async () => {
    const { store } = setup(readable);
    store.showClusterStats();
    store.showNodeInfo({ id: 'n1', name: 'one', master: null, indexes: [] });
    expect(store.jsonPopup).toBeNull();
    await store.loadCluster();
    store.showNodeInfo({ id: 'ghost', name: 'ghost', master: null, indexes: [] });
    store.showIndexMetadata('missing');
    expect(store.jsonPopup).toBeNull();
    store.showNodeInfo(store.nodes[1]);
    expect(store.jsonPopup?.title).toBe('one');
    store.showShard({ index: 'logs', shard: '0', primary: true }, 'logs shard 0');
    expect(store.jsonPopup).toEqual({ title: 'logs shard 0', data: { index: 'logs', shard: '0', primary: true } });
    store.showClusterHealth();
    expect(store.jsonPopup).toEqual({ title: '_cluster/health', data: { status: 'yellow', unassigned_shards: 1 } });
  });

  it('expands the visible nodes only and filters their indexes', async () => {
    const { store } = setup(readable);
    await store.loadCluster();
    store.indexFilter = 'nothing';
    store.expandAllNodes();
    expect(store.expandedNodeIds).toEqual([]);
    store.clearIndexFilter();
    store.expandAllNodes();
    store.toggleNodeExpand('n1');
    expect(store.expandedNodeIds).toEqual(['unassigned']);
    expect(store.nodeCanBeMaster('n1')).toBe(true);
  });
});
