// The cluster view in the running application against a private three-node OpenSearch cluster
// that this script starts (on ports 9271-9273, never the shared test clusters) and fills with
// 300 indexes × 3 shards × 1 replica = 1800 shard copies. Prints times, memory and ratios; never
// passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/cluster-in-app.ts [--runs 7] [--minutes 10] [--skip-layout] [--skip-monitoring]
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { flag, fmt, median, numberOption, pairedRatio, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';
import { REPO_ROOT, sleep, waitFor, type App, type Browser } from '../../e2e/lib/index.js';
import { memoryOf, processTree } from '../../e2e/lib/procfs.js';

const RUNS = Math.round(numberOption('--runs', 7));
const MINUTES = numberOption('--minutes', 10);
const INDEXES = Math.round(numberOption('--indexes', 300));
const HTTP_PORTS = [9271, 9272, 9273];
const HOST = `http://127.0.0.1:${HTTP_PORTS[0]}`;
// The launcher that testcluster/start.sh builds; another checkout's build serves as well.
const LAUNCHER = process.env.ZT_BENCH_LAUNCHER ?? path.join(REPO_ROOT, 'testcluster', '.cache', 'target');

async function startPrivateCluster(): Promise<{ jvm: ChildProcess; dir: string }> {
  await fs.access(path.join(LAUNCHER, 'classes')).catch(() => {
    throw new Error(`${LAUNCHER} has no launcher: run testcluster/start.sh once (or set ZT_BENCH_LAUNCHER)`);
  });
  for (const port of HTTP_PORTS) {
    const busy = await fetch(`http://127.0.0.1:${port}/`).then(() => true, () => false);
    if (busy) throw new Error(`port ${port} already answers; this benchmark starts its own cluster there`);
  }
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zt-bench-cluster-'));
  const nodes = HTTP_PORTS.flatMap((port, i) => ['--node', `zt-bench-${i + 1}:${port}:${port + 100}`]);
  const jvm = spawn(
    'java',
    ['-Xms512m', '-Xmx1g', '-XX:+UseSerialGC', `-Djava.io.tmpdir=${dir}`, '-Djava.awt.headless=true', '-cp', `${LAUNCHER}/classes:${LAUNCHER}/lib/*`,
      'dev.zentavo.testcluster.LocalCluster', '--cluster', 'zt-bench', '--dir', dir, ...nodes],
    { stdio: ['ignore', 'ignore', 'ignore'] },
  );
  await waitFor('the private cluster', async () => {
    const r = await fetch(`${HOST}/_cluster/health?wait_for_nodes=3&timeout=1s`).catch(() => null);
    return r?.ok && ((await r.json()) as { number_of_nodes: number }).number_of_nodes === 3;
  }, 180000, 1000);
  return { jvm, dir };
}

async function createIndexes(): Promise<void> {
  const started = Date.now();
  const names = Array.from({ length: INDEXES }, (_, i) => `bench-${String(i).padStart(3, '0')}`);
  for (let i = 0; i < names.length; i += 10) {
    await Promise.all(
      names.slice(i, i + 10).map(async (name) => {
        const r = await fetch(`${HOST}/${name}?wait_for_active_shards=0`, {
          method: 'PUT',
          headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ settings: { number_of_shards: 3, number_of_replicas: 1 } }),
        });
        if (!r.ok && r.status !== 400) throw new Error(`creating ${name}: HTTP ${r.status} ${await r.text()}`);
      }),
    );
  }
  await waitFor('every shard copy started', async () => {
    const r = await fetch(`${HOST}/_cluster/health?wait_for_status=green&timeout=5s`);
    return ((await r.json()) as { status: string }).status === 'green';
  }, 600000, 1000);
  const shards = (await (await fetch(`${HOST}/_cat/shards?format=json`)).json()) as unknown[];
  console.log(`private cluster: ${INDEXES} indexes, ${shards.length} shard copies, green after ${fmt((Date.now() - started) / 1000)} s`);
}

const PAGE_HELPERS = `
  const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
  const store = pinia._s.get('cluster');
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(300); await painted(); };`;

const inPage = <T>(browser: Browser, body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 300000, 200);

async function connectAndOpen(browser: Browser): Promise<void> {
  await browser.execute(
    `const f = document.querySelector('[data-testid="host-input"]'); f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));`,
    HOST,
  );
  await browser.$('[data-testid="connect-button"]').click();
  await waitFor('connected', async () => /^Version: /.test(String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent ?? ''`))), 30000);
  await browser.$('a[data-tab="cluster"]').click();
  await waitFor('the nodes', async () => ((await browser.execute(`return document.querySelectorAll('[data-testid="cluster-node"]').length`)) as number) >= 3, 120000, 250);
}

// Refresh pressed → loadCluster finished → the next frame painted, with every node expanded.
const REFRESH_SAMPLE = `
  store.expandAllNodes();
  await settle();
  const done = new Promise((resolve) => {
    const stop = store.$onAction(({ name, after }) => { if (name === 'loadCluster') after(() => { stop(); resolve(); }); });
  });
  const t0 = performance.now();
  document.querySelector('[data-testid="cluster-refresh"]').click();
  await done;
  const t1 = await painted();
  return { ms: t1 - t0, shards: document.querySelectorAll('[data-testid="cluster-shard"]').length, error: store.errorKey };`;

/** The same five requests as one load, with curl, in the same order and pairing. */
function curlLoad(): number {
  const steps = [['_nodes', '_cluster/health'], ['_cluster/state'], ['_stats', '_nodes/stats']];
  const started = process.hrtime.bigint();
  for (const paths of steps) {
    const args = ['-s', '-f', '--parallel', '--parallel-immediate'];
    for (const p of paths) args.push('-o', '/dev/null', `${HOST}/${p}`);
    const r = spawnSync('curl', args);
    if (r.status !== 0) throw new Error(`curl failed (${r.status})`);
  }
  return Number(process.hrtime.bigint() - started) / 1e6;
}

async function layoutBench(app: App): Promise<void> {
  const { browser } = app;
  const appMs: number[] = [];
  const curlMs: number[] = [];
  for (let round = 0; round <= RUNS; round++) {
    const sample = await inPage<{ ms: number; shards: number; error: string | null }>(browser, REFRESH_SAMPLE);
    if (sample.error) throw new Error(`the load failed: ${sample.error}`);
    const reference = curlLoad();
    if (round === 0) {
      console.log(`layout: ${sample.shards} shard buttons rendered (first round not counted)`);
      continue;
    }
    appMs.push(sample.ms);
    curlMs.push(reference);
    process.stderr.write(`  round ${round}: refresh → painted ${fmt(sample.ms)} ms, curl ${fmt(reference)} ms\n`);
  }
  console.log(`  refresh → fully expanded view painted: median ${fmt(median(appMs))} ms`);
  console.log(`  the same requests with curl:            median ${fmt(median(curlMs))} ms`);
  console.log(`  ratio ${ratio(median(appMs), median(curlMs))} (median of per-round ratios ${pairedRatio(appMs, curlMs)}); target ≤ 3×`);
}

// A poll is handled once both of its replies are in: the later reply is stamped when the transport
// hands it over (already parsed). A message posted then runs after every microtask of that turn
// (the store's update, the samples, Vue's rendering and the charts' drawing), and the next frame
// is the painted result. Nothing else is hooked, so the measurement adds no work of its own.
const INSTRUMENT_POLLS = `
  const conn = pinia._s.get('connection');
  const transport = conn.authenticatedHttp;
  const request = transport.request.bind(transport);
  let outstanding = 0;
  window.__ztPolls = [];
  transport.request = async (req) => {
    const polled = req.url.endsWith('/_stats') || req.url.endsWith('/_nodes/stats');
    if (polled) outstanding += 1;
    try {
      return await request(req);
    } finally {
      if (polled && --outstanding === 0) {
        const replyAt = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = async () => {
          const workDone = performance.now();
          const paintedAt = await painted();
          window.__ztPolls.push({ work: workDone - replyAt, painted: paintedAt - replyAt });
        };
        channel.port2.postMessage(0);
      }
    }
  };
  return true;`;

const IDLE_FRAMES = `
  const out = [];
  for (let i = 0; i < 20; i++) { await sleep(50); const t0 = performance.now(); out.push((await painted()) - t0); }
  return out;`;

async function pss(app: App): Promise<number> {
  return (await memoryOf(await processTree(await app.appPid()))).pssKiB / 1024;
}

async function monitoringBench(app: App): Promise<void> {
  const { browser } = app;
  await inPage(browser, `store.collapseAllNodes(); store.selectTemplate(store.defaultTemplates[0]); store.monitoringIntervalSec = 1; ${INSTRUMENT_POLLS}`);
  await browser.$('[data-testid="cluster-monitoring-toggle"]').click();
  const started = Date.now();
  const at = (minutes: number) => sleep(Math.max(0, started + minutes * 60000 - Date.now()));
  await at(1);
  const after1 = await pss(app);
  console.log(`monitoring at 1 s: PSS after 1 min ${fmt(after1, 1)} MiB`);
  for (let m = 2; m <= MINUTES; m++) {
    await at(m);
    process.stderr.write(`  minute ${m}: PSS ${fmt(await pss(app), 1)} MiB\n`);
  }
  const afterAll = await pss(app);
  const polls = (await browser.execute('return window.__ztPolls')) as Array<{ work: number; painted: number }>;
  await browser.$('[data-testid="cluster-monitoring-toggle"]').click();
  const idle = await inPage<number[]>(browser, IDLE_FRAMES);
  const charts = (await browser.execute(`return document.querySelectorAll('.cluster-sparkline canvas').length`)) as number;
  console.log(`  PSS after ${MINUTES} min ${fmt(afterAll, 1)} MiB: ${fmt(((afterAll - after1) / after1) * 100, 1)} % against 1 min (target within 10 %)`);
  console.log(`  ${polls.length} polls, ${charts} charts: reply → page work done median ${fmt(median(polls.map((p) => p.work)), 2)} ms, max ${fmt(Math.max(...polls.map((p) => p.work)), 1)} ms`);
  console.log(`  reply → charts painted median ${fmt(median(polls.map((p) => p.painted)), 1)} ms; an idle frame here: median ${fmt(median(idle), 1)} ms (one frame is 16.7 ms)`);
}

async function main() {
  const cluster = await startPrivateCluster();
  try {
    await createIndexes();
    await withBenchApp(async (app) => {
      await connectAndOpen(app.browser);
      if (!flag('--skip-layout')) await layoutBench(app);
      if (!flag('--skip-monitoring')) await monitoringBench(app);
    });
  } finally {
    cluster.jvm.kill('SIGTERM');
    await new Promise((resolve) => {
      const timer = setTimeout(() => {
        cluster.jvm.kill('SIGKILL');
        resolve(null);
      }, 40000);
      cluster.jvm.once('exit', () => {
        clearTimeout(timer);
        resolve(null);
      });
    });
    await fs.rm(cluster.dir, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? (e.stack ?? e.message) : e);
    process.exit(1);
  },
);
