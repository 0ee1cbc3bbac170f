// Host benchmarks: start-up and memory against a bare WebKitGTK window, and bridge throughput
// against the engine's own fetch. Prints measurements and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/host-bench.ts [--runs N] [--mb N] [startup] [memory] [throughput]
import fs from 'node:fs/promises';
import path from 'node:path';
import {
  APP_BINARY,
  REPO_ROOT,
  launchApp,
  memoryOf,
  processStartEpochMs,
  processTree,
  run,
  sleep,
  startHttpServer,
  waitFor,
  type App,
} from '../e2e/lib/index.js';
import { startXvfb } from '../e2e/lib/display.js';
import { fmt, median, ratio } from './lib/benchTools.js';

const BARE = process.env.ZT_BARE_WINDOW || path.join(REPO_ROOT, 'build', 'bench', 'bare-window');
const SETTLE_MS = 3000; // after the first paint, before memory is read

const args = process.argv.slice(2);
const option = (name: string, fallback: number) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const RUNS = option('--runs', 5);
const MB = option('--mb', 50);
const wanted = args.filter((a) => !a.startsWith('--') && !/^\d+$/.test(a));
const runs = (name: string) => wanted.length === 0 || wanted.includes(name);


interface StartSample {
  startupMs: number;
  /** Process start → the page's navigation start (the host's and the engine's own start). */
  toPageMs: number;
  /** Navigation start → first contentful paint. */
  pageMs: number;
  /** Navigation start → the app's script running, and → the app mounted. */
  scriptMs: number;
  mountedMs: number;
  /** Navigation start → the app's first view put into the page. */
  viewMs: number;
  rssKiB: number;
  pssKiB: number;
  processes: number;
}

// Read from the page after it painted: the epoch times of its first contentful paint and of its
// navigation's start, and the app's own start-up marks (from the navigation's start).
const FIRST_PAINT = `
  const e = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
  if (!e) return null;
  const mark = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime ?? 0;
  return { paint: performance.timeOrigin + e.startTime, origin: performance.timeOrigin, script: mark('zentavo-script'), mounted: mark('zentavo-mounted'), view: mark('zentavo-first-view') };`;

/**
 * Starts `binary` the one way both programs are started: by WebKitWebDriver, in a fresh home with
 * its own D-Bus session and keyring. Measures process start → the page's first contentful paint,
 * as the page itself recorded it (for the app: its first frame after mounting).
 */
interface PageStart {
  paint: number;
  origin: number;
  /** The app's marks, from the navigation's start (0 for the bare window, which has none). */
  script: number;
  mounted: number;
  view: number;
}

async function startSample(binary: string): Promise<StartSample> {
  const app = await launchApp({ binary, ready: 'none' });
  try {
    const page = await waitFor('the first contentful paint', async () => (await app.browser.execute(FIRST_PAINT)) as PageStart | null ?? undefined, 30000, 50);
    const pid = await app.appPid();
    const started = await processStartEpochMs(pid);
    const startupMs = page.paint - started;
    await sleep(SETTLE_MS);
    const memory = await memoryOf(await processTree(pid));
    return { startupMs, toPageMs: page.origin - started, pageMs: page.paint - page.origin, scriptMs: page.script, mountedMs: page.mounted, viewMs: page.view, ...memory };
  } finally {
    await app.close();
  }
}

async function startupAndMemory() {
  const bare: StartSample[] = [];
  const app: StartSample[] = [];
  for (let i = 0; i < RUNS; i++) {
    // Alternate so that both see the same machine load and cache state.
    bare.push(await startSample(BARE));
    app.push(await startSample(APP_BINARY));
    process.stderr.write(`  run ${i + 1}/${RUNS}: bare ${fmt(bare[i].startupMs)} ms, app ${fmt(app[i].startupMs)} ms\n`);
  }
  const m = (list: StartSample[], key: keyof StartSample) => median(list.map((s) => s[key]));
  if (runs('startup')) {
    console.log(`start-up (process start → first contentful paint, median of ${RUNS})`);
    console.log(`  bare window ${fmt(m(bare, 'startupMs'))} ms   app ${fmt(m(app, 'startupMs'))} ms   ratio ${ratio(m(app, 'startupMs'), m(bare, 'startupMs'))}`);
    for (const [name, list] of [['bare window', bare], ['app', app]] as const) {
      const marks = name === 'app' ? `, → its script running ${fmt(m(list, 'scriptMs'))} ms, → mounted ${fmt(m(list, 'mountedMs'))} ms, → its first view in the page ${fmt(m(list, 'viewMs'))} ms` : '';
      console.log(`  ${name}: process start → the page's navigation ${fmt(m(list, 'toPageMs'))} ms${marks}, navigation → first paint ${fmt(m(list, 'pageMs'))} ms`);
    }
  }
  if (runs('memory')) {
    console.log(`memory ${SETTLE_MS / 1000} s after the first paint (all processes, median of ${RUNS})`);
    console.log(`  bare window PSS ${fmt(m(bare, 'pssKiB') / 1024, 1)} MiB (RSS ${fmt(m(bare, 'rssKiB') / 1024, 1)} MiB, ${m(bare, 'processes')} processes)`);
    console.log(`  app         PSS ${fmt(m(app, 'pssKiB') / 1024, 1)} MiB (RSS ${fmt(m(app, 'rssKiB') / 1024, 1)} MiB, ${m(app, 'processes')} processes)`);
    console.log(`  ratio PSS ${ratio(m(app, 'pssKiB'), m(bare, 'pssKiB'))}   RSS ${ratio(m(app, 'rssKiB'), m(bare, 'rssKiB'))}`);
  }
}

/** A JSON document of about `bytes` bytes, like a large search response. */
function bigJson(bytes: number): Buffer {
  const hits: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes - 200; i++) {
    const hit = JSON.stringify({ _index: 'products', _id: String(i), _score: 1, _source: { name: `product ${i} ✓`, price: i * 1.5, tags: ['a', 'b', 'c'], text: 'lorem ipsum dolor sit amet '.repeat(8) } });
    hits.push(hit);
    size += hit.length + 1;
  }
  return Buffer.from(`{"took":1,"hits":{"total":{"value":${hits.length}},"hits":[${hits.join(',')}]}}`);
}

// The interface's road: httpFetch and httpSend as messages, the chunks fetched from the embedded
// origin (zentavo://app/__bridge/body/<id>), or with via = 'message' as base64 httpReadBody replies.
const THROUGH_BRIDGE = `
  const [url, via] = arguments;
  const call = (op, args) => window.zentavoHost.postMessage({ op, args });
  const fromBase64 = (t) => Uint8Array.fromBase64 ? Uint8Array.fromBase64(t) : Uint8Array.from(atob(t), (c) => c.charCodeAt(0));
  const read = async (id) => via === 'message'
    ? fromBase64(await call('httpReadBody', { rid: id }))
    : new Uint8Array(await (await fetch('/__bridge/body/' + id, { cache: 'no-store', headers: { 'Zentavo-Body-Read': '1' } })).arrayBuffer());
  return (async () => {
    const started = performance.now();
    const rid = await call('httpFetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
    const head = await call('httpSend', { rid });
    const parts = [];
    let length = 0;
    for (;;) {
      const chunk = await read(head.rid);
      parts.push(chunk.subarray(0, chunk.length - 1));
      length += chunk.length - 1;
      // The last bytes come with the end marker 1.
      if (chunk[chunk.length - 1] === 1) break;
    }
    const all = new Uint8Array(length);
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    const text = new TextDecoder().decode(all);
    return { ms: performance.now() - started, chars: text.length, chunks: parts.length };
  })();`;

const ENGINE_FETCH = `
  const [url] = arguments;
  return (async () => {
    const started = performance.now();
    try {
      const text = await (await fetch(url)).text();
      return { ms: performance.now() - started, chars: text.length };
    } catch (e) {
      return { error: String(e && e.message || e) };
    }
  })();`;

async function throughput() {
  const body = bigJson(MB * 1000 * 1000);
  const server = await startHttpServer((_req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': body.length, 'Access-Control-Allow-Origin': '*' });
    res.end(body);
  });
  let app: App | undefined;
  try {
    app = await launchApp();
    const url = `${server.url}/big.json`;
    const bridge: number[] = [];
    const viaMessage: number[] = [];
    const engine: number[] = [];
    const curl: number[] = [];
    let engineError = '';
    for (let i = 0; i < RUNS; i++) {
      const b = (await app.browser.execute(THROUGH_BRIDGE, url, 'fetch')) as { ms: number; chars: number };
      bridge.push(b.ms);
      viaMessage.push(((await app.browser.execute(THROUGH_BRIDGE, url, 'message')) as { ms: number }).ms);
      const e = (await app.browser.execute(ENGINE_FETCH, url)) as { ms?: number; error?: string };
      if (e.ms !== undefined) engine.push(e.ms);
      else engineError = e.error ?? 'failed';
      const started = Date.now();
      await run('curl', ['-s', '-o', '/dev/null', url]);
      curl.push(Date.now() - started);
      process.stderr.write(`  run ${i + 1}/${RUNS}: bridge ${fmt(b.ms)} ms (base64 ${fmt(viaMessage[i])} ms), fetch ${e.ms !== undefined ? fmt(e.ms) : e.error}, curl ${curl[i]} ms\n`);
    }
    const mb = body.length / 1e6;
    console.log(`bridge throughput: ${fmt(mb, 1)} MB JSON from a loopback server into the page as text (median of ${RUNS})`);
    console.log(`  through the bridge ${fmt(median(bridge))} ms (${fmt(mb / (median(bridge) / 1000), 1)} MB/s), chunks fetched from the origin as the interface does`);
    console.log(`  bridge, chunks as base64 httpReadBody replies ${fmt(median(viaMessage))} ms`);
    if (engine.length) {
      console.log(`  page fetch()       ${fmt(median(engine))} ms   ratio bridge/fetch ${ratio(median(bridge), median(engine))}`);
    } else {
      console.log(`  page fetch()       unavailable (${engineError})`);
    }
    console.log(`  curl to /dev/null  ${fmt(median(curl))} ms   ratio bridge/curl ${ratio(median(bridge), median(curl))}`);
  } finally {
    await app?.close();
    await server.close();
  }
}

async function embeddedSize() {
  // The Brotli size of the interface as the host embeds it (every file of ui/dist, quality 11).
  const dist = path.join(REPO_ROOT, 'ui', 'dist');
  const files = (await fs.readdir(dist, { recursive: true, withFileTypes: true }).catch(() => [])).filter((f) => f.isFile());
  if (!files.length) return;
  const zlib = await import('node:zlib');
  let raw = 0;
  let compressed = 0;
  for (const f of files) {
    const bytes = await fs.readFile(path.join(f.parentPath ?? (f as unknown as { path: string }).path, f.name));
    raw += bytes.length;
    compressed += zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  console.log(`embedded interface: ${files.length} files, ${fmt(raw / 1024, 1)} KiB, Brotli ${fmt(compressed / 1024, 1)} KiB`);
}

async function main() {
  await fs.access(APP_BINARY).catch(() => {
    throw new Error(`${APP_BINARY} is missing: run scripts/build.sh test`);
  });
  const xvfb = await startXvfb();
  process.env.ZT_E2E_DISPLAY = xvfb.display;
  try {
    if (runs('startup') || runs('memory')) {
      await fs.access(BARE).catch(() => {
        throw new Error(`${BARE} is missing: bench/run-host.sh builds it`);
      });
      await startupAndMemory();
    }
    if (runs('throughput')) await throughput();
    await embeddedSize();
  } finally {
    await xvfb.process.stop();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? e.message : e);
    process.exit(1);
  },
);
