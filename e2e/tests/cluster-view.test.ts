// The cluster view in the real app against the real test clusters: nodes, master badges, health,
// shards coloured by primary and unassigned, the _cat layout when the cluster state is refused,
// the JSON pop-up, live charts that keep polling while other views are shown and through refused
// polls, a node that never answers its statistics, a copy being relocated, and the jump to the
// direct query view. Hosts, credentials and the polling interval are typed with keys. The relocation
// case moves one replica of the three-node cluster with a throttled recovery and puts it back.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import {
  appPerSuite,
  barState,
  hostValue,
  needClusters,
  openAuthPanel,
  reportedRoot,
  sleep,
  startHttpServer,
  testOnClusters,
  waitFor,
  type Browser,
  type TestServer,
} from '../lib/index.js';

const env = process.env;

interface NodeCard {
  id: string;
  name: string;
  badge: 'master' | 'possible' | null;
  unassignedBar: boolean;
  info: boolean;
  charts: Array<{ name: string; value: string; samples: number; empty: string | null }>;
  indexes: Array<{ name: string; metadata: boolean; shards: Array<{ n: string; primary: boolean; unassigned: boolean; title: string }> }>;
}

interface ViewState {
  state: string | null;
  name: string | null;
  health: string | null;
  summary: string | null;
  catNote: boolean;
  monitoring: string | null;
  nodes: NodeCard[];
}

const VIEW_STATE = `
  const root = document.querySelector('[data-testid="cluster-view"]');
  if (!root) return null;
  const text = (el, sel) => el.querySelector(sel)?.textContent.trim() ?? null;
  const nodes = [...root.querySelectorAll('[data-testid="cluster-node"]')].map((card) => ({
    id: card.dataset.nodeId,
    name: text(card, '.cluster-node__name'),
    badge: card.querySelector('[data-testid="cluster-master-badge"]') ? 'master'
      : card.querySelector('[data-testid="cluster-possible-master-badge"]') ? 'possible' : null,
    unassignedBar: getComputedStyle(card).borderLeftColor === 'rgb(231, 76, 60)',
    info: !!card.querySelector('[data-testid="cluster-node-info"]'),
    charts: [...card.querySelectorAll('.cluster-sparkline')].map((chart) => ({
      name: text(chart, '.cluster-sparkline__name'),
      value: text(chart, '.cluster-sparkline__value'),
      samples: Number((text(chart, '.cluster-sparkline__samples') ?? '0').replace(/\\D+/g, '') || 0),
      empty: text(chart, '.cluster-sparkline__empty'),
    })),
    indexes: [...card.querySelectorAll('[data-testid="cluster-index"]')].map((block) => ({
      name: block.dataset.index,
      metadata: !!block.querySelector('[data-testid="cluster-index-metadata"]'),
      shards: [...block.querySelectorAll('[data-testid="cluster-shard"]')].map((b) => ({
        n: b.textContent.trim(),
        primary: b.dataset.primary === 'true',
        unassigned: getComputedStyle(b).color === 'rgb(231, 76, 60)',
        title: b.title,
      })),
    })),
  }));
  return {
    state: root.dataset.state ?? null,
    name: text(root, '[data-testid="cluster-name"]'),
    health: text(root, '[data-testid="cluster-health"]'),
    summary: text(root, '[data-testid="cluster-summary"]'),
    catNote: !!root.querySelector('[data-testid="cluster-cat-note"]'),
    monitoring: text(root, '[data-testid="cluster-monitoring-status"]'),
    nodes,
  };`;

async function viewState(browser: Browser): Promise<ViewState> {
  return (await browser.execute(VIEW_STATE)) as ViewState;
}

async function click(browser: Browser, selector: string): Promise<void> {
  await browser.$(selector).click();
}

async function openTab(browser: Browser, route: string): Promise<void> {
  await browser.$(`a[data-tab="${route}"]`).click();
  await waitFor(`the ${route} tab`, async () => (await browser.execute('return location.hash')) === `#/${route}`, 5000);
}

/** Chooses a language in the settings' own language list, and closes the settings again. */
async function chooseLanguage(browser: Browser, code: string): Promise<void> {
  await click(browser, '.settings-menu__button');
  await click(browser, '.settings-menu__panel .locale-switcher__trigger');
  await click(browser, `.locale-switcher__option[data-locale="${code}"]`);
  await waitFor(`the ${code} texts`, async () => (await browser.execute('return document.documentElement.lang')) === code, 10000);
  if (await browser.$('.settings-menu__panel').isExisting()) await click(browser, '.settings-menu__button');
}

async function popup(browser: Browser): Promise<{ title: string; json: string } | null> {
  return (await browser.execute(`
    const modal = document.querySelector('.cluster-json-modal');
    return modal ? { title: modal.querySelector('.cluster-json-modal__title').textContent.trim(),
                     json: modal.querySelector('.cluster-json-modal__body').textContent } : null;`)) as { title: string; json: string } | null;
}

async function closePopup(browser: Browser): Promise<void> {
  await browser.keys('Escape');
  await waitFor('the pop-up closed', async () => (await popup(browser)) === null, 5000);
}

const allShards = (s: ViewState) => s.nodes.flatMap((n) => n.indexes.flatMap((i) => i.shards.map((sh) => ({ node: n.id, index: i.name, ...sh }))));

/**
 * Types the address over the host field, presses Connect, opens the cluster view and waits until it
 * shows that cluster (its node count, and what `shows` checks), with every node expanded.
 */
async function showCluster(browser: Browser, url: string, nodeCount: number, shows: (s: ViewState) => boolean = () => true): Promise<ViewState> {
  if ((await hostValue(browser)) !== url) await typeOver(browser, '[data-testid="host-input"]', url);
  // While connected, the view already loads from the typed text; the attempt then starts over. Its
  // end is told by the Connect button, which is disabled while an attempt runs: the status text
  // alone may stay the same, as the previous cluster can have the same product and version.
  await browser.execute(`
    const button = document.querySelector('[data-testid="connect-button"]');
    window.__connectAttemptSeen = false;
    new MutationObserver(() => { if (button.disabled) window.__connectAttemptSeen = true; }).observe(button, { attributes: true });`);
  await click(browser, '[data-testid="connect-button"]');
  // Connect starts no attempt when that host is connected already (with the same credentials).
  const clicked = Date.now();
  await waitFor(`connected to ${url}`, async () => {
    const bar = await barState(browser);
    const attempted = (await browser.execute('return window.__connectAttemptSeen')) === true;
    return (attempted || Date.now() - clicked > 2000) && !bar.busy && /^Version: /.test(bar.text) && (await hostValue(browser)) === url;
  }, 30000).catch(async (e: Error) => {
    throw new Error(`${e.message}; bar is ${JSON.stringify(await barState(browser))}`);
  });
  if ((await browser.execute('return location.hash')) !== '#/cluster') await openTab(browser, 'cluster');
  await waitFor(`${nodeCount} node cards`, async () => {
    const s = await viewState(browser);
    return s?.state === 'content' && s.nodes.length === nodeCount && s.health !== null && shows(s);
  }).catch(async (e: Error) => {
    throw new Error(`${e.message}: ${JSON.stringify((await viewState(browser))?.nodes.map((n) => n.name))}`);
  });
  await click(browser, '[data-testid="cluster-expand-all"]');
  return viewState(browser);
}

/** Clicks into a field and types the text over what it holds. */
async function typeOver(browser: Browser, selector: string, text: string): Promise<void> {
  const field = browser.$(selector);
  await field.click();
  await browser.keys(['Control', 'a']);
  await browser.keys('Backspace');
  await field.addValue(text);
}

/** Types a polling interval over the field's text and leaves it with Tab, then presses Start. */
async function startMonitoringEvery(browser: Browser, seconds: number): Promise<void> {
  await typeOver(browser, '[data-testid="cluster-interval"]', String(seconds));
  await browser.keys('Tab');
  await click(browser, '[data-testid="cluster-monitoring-toggle"]');
  await waitFor('monitoring active', async () => (await viewState(browser)).monitoring === 'Monitoring active', 5000);
}

/** A cluster's REST answer, asked directly (the test's own requests, not the app's). */
async function rest(url: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(`${url}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return JSON.parse(text);
}

/** Green, with no copy moving or being built. */
async function settled(url: string): Promise<boolean> {
  const health = (await rest(url, 'GET', '/_cluster/health')) as { status: string; relocating_shards: number; initializing_shards: number };
  return health.status === 'green' && health.relocating_shards === 0 && health.initializing_shards === 0;
}

interface CatShard {
  index: string;
  shard: string;
  prirep: string;
  state: string;
  node: string | null;
}

const json = (res: http.ServerResponse, status: number, value: unknown) => {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(value));
};

/** A one-node peer that answers like a cluster but never answers "_nodes/stats". */
async function silentStatisticsPeer() {
  const statsRequests: Array<{ at: number; closedAt: number | null }> = [];
  const answers: Record<string, unknown> = {
    '/': { name: 'silent-1', cluster_name: 'silent', version: { number: '2.19.6', distribution: 'opensearch' } },
    '/_alias': { quiet: { aliases: {} } },
    '/_nodes': { cluster_name: 'silent', _nodes: { total: 1, successful: 1, failed: 0 }, nodes: { s1: { name: 'silent-1', roles: ['cluster_manager', 'data'] } } },
    '/_cluster/health': { status: 'green' },
    '/_cluster/state': {
      master_node: 's1',
      nodes: { s1: { name: 'silent-1' } },
      routing_nodes: { unassigned: [], nodes: { s1: [{ index: 'quiet', shard: 0, primary: true, state: 'STARTED' }] } },
      metadata: { indices: { quiet: {} } },
    },
    '/_stats': { _all: {} },
  };
  const server = await startHttpServer((req, res) => {
    const path = req.url ?? '/';
    if (req.method === 'GET' && path === '/_nodes/stats') {
      const seen = { at: Date.now(), closedAt: null as number | null };
      statsRequests.push(seen);
      res.on('close', () => (seen.closedAt = Date.now()));
      return; // never answered
    }
    if (req.method === 'GET' && Object.hasOwn(answers, path)) return json(res, 200, answers[path]);
    json(res, 404, { error: 'no such path' });
  });
  return { server, statsRequests };
}

/** A front of a cluster that refuses the cluster state, as a front with restricted rights does. */
function stateRefusingFront(target: string): Promise<TestServer> {
  return startHttpServer((req, res) => {
    if ((req.url ?? '').startsWith('/_cluster/state')) return json(res, 403, { error: { type: 'security_exception', reason: 'no' }, status: 403 });
    const upstream = http.request(`${target}${req.url ?? '/'}`, { method: req.method, headers: { ...req.headers, host: new URL(target).host } }, (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    });
    upstream.on('error', () => json(res, 502, { error: 'upstream' }));
    req.pipe(upstream);
  });
}

describe('cluster view', () => {
  const app = appPerSuite({ window: [1280, 1000] });

  test('three nodes: the elected master, possible masters, shards, node info and statistics in the pop-up', { skip: needClusters('ZT_OS3_URL') }, async () => {
    const { browser } = app();
    const s = await showCluster(browser, env.ZT_OS3_URL!, 3);
    assert.equal(s.name, 'zt-three');
    assert.equal(s.health, 'Healthy');
    assert.equal(s.summary, 'Total nodes: 3Online: 3Unreachable: 0');
    assert.deepEqual(s.nodes.map((n) => n.name).sort(), ['zt-three-1', 'zt-three-2', 'zt-three-3']);
    assert.equal(s.nodes.filter((n) => n.badge === 'master').length, 1, JSON.stringify(s.nodes.map((n) => n.badge)));
    assert.equal(s.nodes.filter((n) => n.badge === 'possible').length, 2);
    const shards = allShards(s);
    // events: 3 shards × 2 copies, metrics: 2 × 2; one primary of each shard, none unassigned.
    assert.equal(shards.length, 10);
    assert.equal(shards.filter((x) => x.primary).length, 5);
    assert.equal(shards.filter((x) => x.unassigned).length, 0);
    assert.ok(s.nodes.every((n) => n.info && n.indexes.every((i) => i.metadata)));
    assert.ok(s.nodes.every((n) => n.charts.length === 4 && n.charts.every((c) => c.empty === 'Start monitoring to collect chart data')));

    await browser.$(`[data-node-id="${s.nodes[0].id}"] [data-testid="cluster-node-info"]`).click();
    const info = await popup(browser);
    assert.equal(info?.title, s.nodes[0].name);
    assert.match(info!.json, /"roles"/);
    // The pop-up is a dialog: drawn above the update banner's layer, in no stacking context of the page.
    const layers = (await browser.execute(`
      const modal = document.querySelector('.cluster-json-modal');
      const contexts = [];
      for (let el = modal.parentElement; el && el !== document.documentElement; el = el.parentElement) {
        const st = getComputedStyle(el);
        if ((st.position !== 'static' && st.zIndex !== 'auto') || st.transform !== 'none' || Number(st.opacity) < 1 || st.filter !== 'none' || st.isolation === 'isolate' || st.contain !== 'none') contexts.push(el.className);
      }
      return { modal: Number(getComputedStyle(modal).zIndex), banner: Number(getComputedStyle(document.documentElement).getPropertyValue('--vaq-layer-banner')), contexts };`)) as { modal: number; banner: number; contexts: string[] };
    assert.ok(layers.banner > 0 && layers.modal > layers.banner, JSON.stringify(layers));
    assert.deepEqual(layers.contexts, []);
    await closePopup(browser);

    await click(browser, '[data-testid="cluster-health"]');
    assert.equal((await popup(browser))?.title, '_cluster/health');
    await closePopup(browser);
    for (const [item, title, member] of [
      ['cluster-stats-cluster', '_stats', '"_all"'],
      ['cluster-stats-nodes', '_nodes/stats', '"jvm"'],
    ] as const) {
      await click(browser, '[data-testid="cluster-stats-toggle"]');
      await click(browser, `[data-testid="${item}"]`);
      const shown = await popup(browser);
      assert.equal(shown?.title, title);
      assert.ok(shown!.json.includes(member), `${title} shows ${member}`);
      await closePopup(browser);
    }
    await browser.$('[data-index="events"] [data-testid="cluster-shard"]').click();
    const shard = await popup(browser);
    assert.match(shard!.title, /^events shard \d$/);
    assert.match(shard!.json, /"state"/);
    await browser.$('.cluster-json-modal').click({ x: -600, y: 0 });
    await waitFor('the pop-up closed by the backdrop', async () => (await popup(browser)) === null, 5000);
  });

  testOnClusters('all', 'one node with replicas that cannot be assigned: "Warning", the red unassigned node first, then the master', async (cluster) => {
    const { browser } = app();
    const root = await reportedRoot(cluster.url);
    const s = await showCluster(browser, cluster.url, 2);
    assert.equal(s.name, root.clusterName);
    assert.equal(s.health, 'Warning');
    assert.deepEqual(s.nodes.map((n) => [n.id, n.name, n.badge]), [
      ['unassigned', 'unassigned', null],
      [s.nodes[1].id, root.nodeName, 'master'],
    ]);
    const pseudo = s.nodes[0];
    assert.equal(pseudo.unassignedBar, true);
    assert.equal(pseudo.info, false);
    assert.deepEqual(pseudo.charts, []);
    // Other suites may create indexes with a replica meanwhile; their copies join this card too.
    const logs = pseudo.indexes.find((i) => i.name === 'logs-app');
    assert.deepEqual(logs?.shards.map((x) => [x.n, x.unassigned, x.primary]), [['0', true, false], ['1', true, false]]);
    assert.ok(pseudo.indexes.every((i) => i.shards.every((x) => x.unassigned && !x.primary)), 'only unassigned replicas there');
    assert.ok(allShards(s).some((x) => x.primary && x.index === 'products'));
    assert.ok(s.nodes[1].info && s.nodes[1].indexes.every((i) => i.metadata));
    assert.equal(s.catNote, false);
  });

  testOnClusters('perProduct', 'monitoring reads the node statistics of the product into every chart', async (cluster) => {
    const { browser } = app();
    const root = await reportedRoot(cluster.url);
    await showCluster(browser, cluster.url, 2);
    const interval = await browser.$('[data-testid="cluster-interval"]');
    await interval.setValue('1');
    await browser.keys('Tab');
    await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    try {
      const charts = async () => (await viewState(browser)).nodes.find((n) => n.name === root.nodeName)!.charts;
      await waitFor('two samples in every chart', async () => {
        const all = await charts();
        return all.length > 0 && all.every((c) => c.samples >= 2);
      }, 30000).catch(async (e: Error) => {
        throw new Error(`${e.message}: ${JSON.stringify(await charts())}`);
      });
      for (const chart of await charts()) {
        assert.equal(chart.empty, null, chart.name);
        assert.match(String(chart.value), /\d/, `${chart.name} shows a number`);
      }
    } finally {
      await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    }
  });

  test('with the cluster state refused the layout comes from _cat/shards, with the note', { skip: needClusters('ZT_NOSTATE_URL') }, async () => {
    const { browser } = app();
    const s = await showCluster(browser, env.ZT_NOSTATE_URL!, 2);
    assert.equal(s.catNote, true);
    assert.deepEqual(s.nodes.map((n) => [n.name, n.badge]), [
      ['zt-one-1', 'master'],
      ['unassigned', null],
    ]);
    assert.ok(s.nodes[0].indexes.some((i) => i.name === 'logs-app'));
    assert.ok(s.nodes.every((n) => n.indexes.every((i) => !i.metadata)), 'no metadata links without the cluster state');
    // Other suites may create indexes with a replica meanwhile; their copies join this card too.
    assert.ok(s.nodes[1].indexes.some((i) => i.name === 'logs-app'), 'logs-app on the unassigned card');
    assert.ok(s.nodes[1].indexes.every((i) => i.shards.every((x) => x.unassigned)), 'only unassigned copies there');
  });

  test('monitoring fills the charts, keeps polling on other views, stop keeps them, another host empties them', { skip: needClusters('ZT_OS3_URL', 'ZT_OS_URL') }, async () => {
    const { browser } = app();
    await showCluster(browser, env.ZT_OS3_URL!, 3);
    const interval = await browser.$('[data-testid="cluster-interval"]');
    await interval.setValue('1');
    await browser.keys('Tab');
    await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    const samples = async (metric: string) =>
      (await viewState(browser)).nodes.map((n) => n.charts.find((c) => c.name === metric)?.samples ?? 0);
    for (const metric of ['os.cpu.percent', 'os.mem.used_percent', 'jvm.mem.heap_used_percent']) {
      await waitFor(`two samples of ${metric} on every node`, async () => (await samples(metric)).every((n) => n >= 2), 30000);
    }
    const s = await viewState(browser);
    assert.equal(s.monitoring, 'Monitoring active');
    assert.match(s.nodes[0].charts.find((c) => c.name === 'os.mem.used_percent')!.value, /^\d+(\.\d)?%$/);
    assert.equal(await browser.execute(`return !!document.querySelector('a[data-tab="cluster"] .tab-strip__monitoring-dot')`), true);

    const stored = await browser.execute(`return localStorage.getItem('vaq_cluster_monitoring_${env.ZT_OS3_URL}')`);
    assert.equal(stored, '"1"');

    // Polling goes on while another view is shown.
    const polled = async () =>
      (await browser.execute(`
        const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
        const series = pinia._s.get('cluster').statSeries;
        return Math.max(0, ...Object.values(series).map((v) => v.length));`)) as number;
    const before = await polled();
    await openTab(browser, 'compare');
    await waitFor('samples while another view is shown', async () => (await polled()) >= Math.min(before + 2, 30), 20000);
    await openTab(browser, 'cluster');
    await waitFor('the cards again', async () => (await viewState(browser))?.nodes.length === 3, 20000);

    await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    const stopped = await viewState(browser);
    assert.equal(stopped.monitoring, 'Monitoring stopped');
    // A poll already sent when Stop was pressed still adds its sample when it answers.
    await sleep(1500);
    const kept = (await viewState(browser)).nodes[0].charts.find((c) => c.name === 'os.cpu.percent')!.samples;
    assert.ok(kept >= 2);
    await sleep(2500);
    assert.equal((await viewState(browser)).nodes[0].charts.find((c) => c.name === 'os.cpu.percent')!.samples, kept, 'no samples after Stop');

    const other = await showCluster(browser, env.ZT_OS_URL!, 2);
    const charts = other.nodes.find((n) => n.name === 'zt-one-1')!.charts;
    assert.ok(charts.every((c) => c.empty === 'Start monitoring to collect chart data'), JSON.stringify(charts));
  });

  test('an authentication failure while monitoring shows nothing, keeps the charts, and polling resumes', { skip: needClusters('ZT_BASIC_URL', 'ZT_BASIC_USER', 'ZT_BASIC_PASS') }, async () => {
    const { browser } = app();
    const password = '[data-testid="auth-password"]';
    // The host first: the fields typed next belong to it.
    await typeOver(browser, '[data-testid="host-input"]', env.ZT_BASIC_URL!);
    await openAuthPanel(browser);
    await typeOver(browser, '[data-testid="auth-username"]', env.ZT_BASIC_USER!);
    await typeOver(browser, password, env.ZT_BASIC_PASS!);
    await showCluster(browser, env.ZT_BASIC_URL!, 2);
    await startMonitoringEvery(browser, 1);
    const cpuSamples = async () => (await viewState(browser)).nodes.find((n) => n.name === 'zt-one-1')!.charts.find((c) => c.name === 'os.cpu.percent')!.samples;
    await waitFor('two samples', async () => (await cpuSamples()) >= 2, 20000);

    // The password typed in the panel now differs: every poll gets 401 from the front.
    await typeOver(browser, password, 'wrong-password');
    await sleep(1500);
    const frozen = await cpuSamples();
    await sleep(3000);
    const during = await viewState(browser);
    assert.equal(during.state, 'content');
    assert.equal(during.monitoring, 'Monitoring active');
    assert.equal(await cpuSamples(), frozen, 'no samples from refused polls');
    assert.equal(await browser.execute(`return document.querySelector('[data-testid="cluster-error"]')`), null);

    await typeOver(browser, password, env.ZT_BASIC_PASS!);
    await waitFor('samples again after the password is right', async () => (await cpuSamples()) >= Math.min(frozen + 2, 30), 20000);
    await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    await click(browser, '[data-testid="auth-clear"]');
  });

  test('a node that never answers its statistics does not stop monitoring, here or on the cluster connected next', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    const { server, statsRequests } = await silentStatisticsPeer();
    try {
      await showCluster(browser, server.url, 1);
      // The view's own load asks once too (and leaves the statistics out at its deadline): the timer's polls follow it.
      await waitFor("the load's statistics request", async () => statsRequests.length >= 1, 10000);
      await startMonitoringEvery(browser, 1);
      await waitFor('the first poll of the timer', async () => statsRequests.length >= 2, 10000);
      // The unanswered poll is cancelled at its deadline (10 s for a 1 s interval) and the next tick polls again.
      await waitFor('a poll after the deadline', async () => statsRequests.length >= 3, 20000);
      const first = statsRequests[1];
      assert.notEqual(first.closedAt, null, 'the first poll of the timer was cancelled');
      assert.equal(statsRequests[2].closedAt, null, 'the next one waits');
      const waited = first.closedAt! - first.at;
      assert.ok(waited >= 9000 && waited < 15000, `cancelled after ${waited} ms`);
      assert.equal((await viewState(browser)).monitoring, 'Monitoring active');
      assert.equal(await browser.$('[data-testid="cluster-refresh"]').isEnabled(), true, 'the load ended');

      const root = await reportedRoot(env.ZT_OS_URL!);
      await showCluster(browser, env.ZT_OS_URL!, 2, (s) => s.nodes.some((n) => n.name === root.nodeName));
      await startMonitoringEvery(browser, 1);
      const cpu = async () => (await viewState(browser)).nodes.find((n) => n.name === root.nodeName)!.charts.find((c) => c.name === 'os.cpu.percent')!;
      await waitFor('three samples from the cluster connected next', async () => (await cpu()).samples >= 3, 20000).catch(async (e: Error) => {
        throw new Error(`${e.message}: ${JSON.stringify(await cpu())}`);
      });
      const before = (await cpu()).samples;
      await waitFor('the samples keep coming', async () => (await cpu()).samples >= before + 2, 15000);
      assert.match((await cpu()).value, /^\d+(\.\d)?%$/);
      await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    } finally {
      await server.close();
    }
  });

  test('a relocating copy lies on the node it leaves, marked with the node it moves to, from the cluster state and from _cat/shards', { skip: needClusters('ZT_OS3_URL') }, async () => {
    const { browser } = app();
    const os3 = env.ZT_OS3_URL!;
    await waitFor('the three-node cluster at rest', () => settled(os3), 30000);
    const shards = async () => (await rest(os3, 'GET', '/_cat/shards/metrics?format=json&h=index,shard,prirep,state,node')) as CatShard[];
    const replica = (await shards()).find((row) => row.shard === '0' && row.prirep === 'r' && row.state === 'STARTED');
    assert.ok(replica?.node, 'a started replica of metrics/0');
    const from = replica.node;
    const holders = (await shards()).filter((row) => row.shard === '0').map((row) => row.node);
    const to = ['zt-three-1', 'zt-three-2', 'zt-three-3'].find((name) => !holders.includes(name))!;
    const front = await stateRefusingFront(os3);
    // Recovery throttled to a byte per second keeps the copy relocating until the test cancels it.
    await rest(os3, 'PUT', '/_cluster/settings', { transient: { 'indices.recovery.max_bytes_per_sec': '1b' } });
    try {
      await rest(os3, 'POST', '/_cluster/reroute', { commands: [{ move: { index: 'metrics', shard: 0, from_node: from, to_node: to } }] });
      await waitFor('metrics/0 relocating', async () => (await shards()).some((row) => row.state === 'RELOCATING'), 10000);

      const moving = (s: ViewState, node: string) =>
        s.nodes.find((n) => n.name === node)?.indexes.find((i) => i.name === 'metrics')?.shards.filter((x) => x.title !== '') ?? [];
      // The listing's node cell reads "from -> ip id to": three nodes, no fourth named after that text.
      const fromCat = await showCluster(browser, front.url, 3, (s) => s.catNote);
      assert.deepEqual(fromCat.nodes.map((n) => n.name).sort(), ['zt-three-1', 'zt-three-2', 'zt-three-3']);
      assert.deepEqual(moving(fromCat, from).map((x) => [x.n, x.primary, x.title]), [['0 →', false, `Relocating to ${to}`]]);

      const fromState = await showCluster(browser, os3, 3, (s) => !s.catNote);
      assert.deepEqual(moving(fromState, from).map((x) => [x.n, x.primary, x.title]), [['0 →', false, `Relocating to ${to}`]]);
      // The copy being built on the target is listed there, without the mark.
      assert.deepEqual(moving(fromState, to), []);
    } finally {
      // Put the cluster back: the move cancelled (or undone when it already ended), recovery unthrottled.
      const now = await shards();
      if (now.some((row) => row.state === 'RELOCATING')) {
        await rest(os3, 'POST', '/_cluster/reroute', { commands: [{ cancel: { index: 'metrics', shard: 0, node: to } }] });
      }
      await rest(os3, 'PUT', '/_cluster/settings', { transient: { 'indices.recovery.max_bytes_per_sec': null } });
      if (now.some((row) => row.shard === '0' && row.node === to && row.state === 'STARTED')) {
        await rest(os3, 'POST', '/_cluster/reroute', { commands: [{ move: { index: 'metrics', shard: 0, from_node: to, to_node: from } }] });
      }
      await waitFor('the cluster as it was', () => settled(os3), 30000);
      await front.close();
    }
  });

  test('the active template stays marked after Save as, Save and a return to the view, and the view speaks the chosen language', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    await showCluster(browser, env.ZT_OS_URL!, 2);
    const marked = async () =>
      (await browser.execute(`return [...document.querySelectorAll('[data-testid="cluster-template"][aria-pressed="true"]')].map((b) => b.textContent.trim())`)) as string[];
    const saveWithName = async (button: string, name: string) => {
      await click(browser, `[data-testid="${button}"]`);
      await typeOver(browser, '[data-testid="cluster-template-name"]', name);
      await browser.keys('Enter');
      await waitFor(`the template saved as ${name}`, async () => !(await browser.$('[data-testid="cluster-template-name"]').isExisting()), 5000);
    };
    await click(browser, '[data-testid="cluster-params-toggle"]');
    assert.deepEqual(await marked(), ['default']);
    await saveWithName('cluster-template-save-as', 'mine');
    assert.deepEqual(await marked(), ['mine']);
    await saveWithName('cluster-template-save', 'renamed');
    assert.deepEqual(await marked(), ['renamed']);
    await openTab(browser, 'compare');
    await openTab(browser, 'cluster');
    await waitFor('the cards again', async () => (await viewState(browser))?.nodes.length === 2, 20000);
    assert.deepEqual(await marked(), ['renamed']);

    await chooseLanguage(browser, 'de');
    try {
      await click(browser, '[data-testid="cluster-expand-all"]');
      const s = await viewState(browser);
      assert.deepEqual(s.nodes.map((n) => [n.name, n.badge]), [
        ['nicht zugewiesen', null],
        [s.nodes[1].name, 'master'],
      ]);
      assert.equal(await browser.$('[data-testid="cluster-master-badge"]').getText(), 'Master');
      assert.deepEqual(
        await browser.execute(`return [...document.querySelectorAll('[data-testid="cluster-template"]')].map((b) => b.textContent.trim())`),
        ['Standard', 'renamed'],
      );
      await browser.$('[data-node-id="unassigned"] [data-index="logs-app"] [data-testid="cluster-shard"]').click();
      assert.equal((await popup(browser))?.title, 'logs-app Shard 0');
      await closePopup(browser);
    } finally {
      await chooseLanguage(browser, 'en');
      await click(browser, '[data-testid="cluster-template"]');
    }
  });

  test('"Direct query" on an index opens the direct query view', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    await showCluster(browser, env.ZT_OS_URL!, 2);
    await browser.$('[data-index="products"] [data-testid="cluster-open-direct"]').click();
    await waitFor('the direct query route', async () => (await browser.execute('return location.hash')) === '#/direct', 5000);
    const indexField = browser.$('[data-testid="direct-index-value"]');
    await waitFor('the index in the direct query view', async () => (await indexField.getValue()) === 'products', 5000);
  });
});
