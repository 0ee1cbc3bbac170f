// The Indexes view in the running application with 10 000 indexes, served by a loopback server
// that answers `_cat/indices` as a cluster does. In one run and in turn: a refresh (the last reply
// handed over → the table painted) against `JSON.parse` of the same reply in the page plus one
// frame; a filter keystroke (the edit → painted) against one frame; a sort by size (the header
// click → painted) against two frames. Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/indexes-in-app.ts [--indexes 10000] [--runs 9]
import { TASK_WATCH, addStyle, fmt, median, numberOption, pairedRatio, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { FRAME_PHASES, phasesLine, type FramePhases } from '../lib/framePhases.js';
import { startHttpServer, waitFor, type Browser } from '../../e2e/lib/index.js';

const INDEXES = Math.round(numberOption('--indexes', 10000));
const RUNS = Math.round(numberOption('--runs', 9));
// Extra style rules put into the page before measuring, to try a change without a rebuild.
const EXTRA_CSS = textOption('--css');
const FRAME_MS = 1000 / 60;

/** Rows as `_cat/indices?format=json&bytes=b` gives them, from a fixed seed. */
function catIndicesText(count: number): string {
  let seed = 7;
  const next = () => (seed = (seed * 48271) % 2147483647);
  const rows = Array.from({ length: count }, (_, i) => {
    const docs = next() % 5_000_000;
    const bytes = docs * (200 + (next() % 800));
    return {
      health: ['green', 'yellow', 'red'][next() % 3],
      status: next() % 20 === 0 ? 'close' : 'open',
      index: `logs-${['app', 'web', 'db', 'audit'][i % 4]}-${String(i).padStart(5, '0')}`,
      pri: String(1 + (next() % 5)),
      rep: String(next() % 3),
      'docs.count': String(docs),
      'docs.deleted': String(next() % 1000),
      'store.size': String(bytes * 2),
      'pri.store.size': String(bytes),
      'creation.date': String(1_600_000_000_000 + next() * 100),
    };
  });
  return JSON.stringify(rows);
}

const PAGE_HELPERS = `
  const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
  const store = pinia._s.get('indexes');
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(200); await painted(); };
  const rowsDrawn = () => document.querySelectorAll('[data-testid="index-row"]').length;
  ${FRAME_PHASES}
  ${TASK_WATCH}`;

const inPage = <T>(browser: Browser, body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 300000, 100);

// Every reply of the load is stamped as the transport hands it over (already parsed); the last of
// them starts the sample, which ends with the frame painted after the store's load has finished.
const REFRESH_SAMPLE = `
  await settle();
  const conn = pinia._s.get('connection');
  const transport = conn.authenticatedHttp;
  const request = transport.request;
  let lastReply = 0;
  let text = '';
  transport.request = async (req) => {
    const response = await request.call(transport, req);
    lastReply = performance.now();
    if (req.url.includes('_cat/indices')) text = response.rawText;
    return response;
  };
  // The rows handed to the store end the data work: the store's rows ref (as Pinia keeps it in its
  // state) gets a setter of its own for the sample. A microtask queued then runs after Vue's flush.
  const rowsRef = pinia.state.value.indexes.__v_raw.rows;
  const refValue = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(rowsRef), 'value');
  let rowsAt = 0;
  let frame = null;
  let stopWatch = () => 0;
  Object.defineProperty(rowsRef, 'value', {
    configurable: true,
    get() { return refValue.get.call(this); },
    set(value) {
      refValue.set.call(this, value);
      if (rowsAt === 0 && lastReply > 0) {
        rowsAt = performance.now();
        stopWatch = watchTasks();
        frame = Promise.resolve().then(() => null).then(() => finishPhases(lastReply, rowsAt));
      }
    },
  });
  const done = new Promise((resolve) => {
    const stop = store.$onAction(({ name, after }) => { if (name === 'load') after(() => { stop(); resolve(); }); });
  });
  document.querySelector('[data-testid="indexes-refresh"]').click();
  await done;
  delete rowsRef.value;
  if (!frame) throw new Error('the rows were not replaced');
  const phases = await frame;
  // The longest the main thread was busy in one go from the rows on: a long wait for the frame
  // beside a short longest task is the engine's own frame scheduling, not the page's work.
  phases.longestTask = stopWatch();
  const paintedAt = lastReply + phases.total;
  transport.request = request;
  await settle();
  const p0 = performance.now();
  JSON.parse(text);
  const parseMs = performance.now() - p0;
  return { ms: paintedAt - lastReply, parseMs, bytes: text.length, rows: store.rows.length, drawn: rowsDrawn(), error: store.loadError, phases };`;

// One character typed into the filter field through the engine's own editing path.
const KEYSTROKE_SAMPLE = `
  const field = document.querySelector('[data-testid="index-filter"]');
  field.focus();
  await settle();
  const phases = await timePhases(() => document.execCommand('insertText', false, args[0]));
  return { ms: phases.total, shown: store.shownRows.length, phases };`;

const CLEAR_FILTER = `
  const field = document.querySelector('[data-testid="index-filter"]');
  field.focus();
  field.select();
  document.execCommand('delete');
  await settle();
  return store.shownRows.length;`;

const SORT_SAMPLE = `
  await settle();
  const phases = await timePhases(() => document.querySelector('[data-testid="index-sort-storeBytes"]').click());
  return { ms: phases.total, phases, descending: store.sort.descending, first: document.querySelector('[data-testid="index-row"]')?.getAttribute('data-index') };`;

const IDLE_FRAME = `
  await settle();
  const t0 = performance.now();
  return (await painted()) - t0;`;

async function main() {
  const body = catIndicesText(INDEXES);
  // Sorted by name when asked with `s=index`, as a cluster does.
  const byName = JSON.stringify((JSON.parse(body) as Array<{ index: string }>).sort((a, b) => (a.index < b.index ? -1 : a.index > b.index ? 1 : 0)));
  const server = await startHttpServer((req, res) => {
    const path = req.url ?? '/';
    const send = (status: number, text: string) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(text);
    };
    if (path === '/') return send(200, JSON.stringify({ name: 'bench', cluster_name: 'bench', version: { number: '8.15.0', build_flavor: 'default' }, tagline: 'You Know, for Search' }));
    if (path.startsWith('/_cat/indices')) return send(200, /[?&]s=index(&|$)/.test(path) ? byName : body);
    if (path.startsWith('/_cat/aliases')) return send(200, '[]');
    return send(404, JSON.stringify({ error: { type: 'resource_not_found_exception' }, status: 404 }));
  });
  try {
    await withBenchApp(async (app) => {
      const { browser } = app;
      await browser.execute(
        `const f = document.querySelector('[data-testid="host-input"]'); f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));`,
        server.url,
      );
      await browser.$('[data-testid="connect-button"]').click();
      await waitFor('connected', async () => /^Version: /.test(String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent ?? ''`))), 30000);
      await browser.$('a[data-tab="indexes"]').click();
      await waitFor('the table', async () => ((await browser.execute(`return document.querySelectorAll('[data-testid="index-row"]').length`)) as number) > 0, 60000, 250);
      await addStyle(browser, EXTRA_CSS);

      const loadMs: number[] = [];
      const referenceMs: number[] = [];
      const parseMs: number[] = [];
      const keyMs: number[] = [];
      const sortMs: number[] = [];
      const idleMs: number[] = [];
      const loadPhases: FramePhases[] = [];
      const keyPhases: FramePhases[] = [];
      const sortPhases: FramePhases[] = [];
      const keys = ['d', 'b', '-', '0', '1'];
      for (let round = 0; round <= RUNS; round++) {
        const load = await inPage<{ ms: number; parseMs: number; bytes: number; rows: number; drawn: number; error: string | null; phases: FramePhases & { longestTask?: number } }>(browser, REFRESH_SAMPLE);
        if (load.error) throw new Error(`the load failed: ${load.error}`);
        const typed: number[] = [];
        const typedPhases: FramePhases[] = [];
        for (const key of keys) {
          const stroke = await inPage<{ ms: number; phases: FramePhases }>(browser, KEYSTROKE_SAMPLE, key);
          typed.push(stroke.ms);
          typedPhases.push(stroke.phases);
        }
        await inPage(browser, CLEAR_FILTER);
        const sort = await inPage<{ ms: number; first: string | null; phases: FramePhases }>(browser, SORT_SAMPLE);
        const idle = await inPage<number>(browser, IDLE_FRAME);
        if (round === 0) {
          console.log(`${load.rows} indexes, reply ${fmt(load.bytes / 1024 / 1024, 2)} MB, ${load.drawn} rows drawn (first round not counted)`);
          continue;
        }
        loadMs.push(load.ms);
        parseMs.push(load.parseMs);
        referenceMs.push(load.parseMs + FRAME_MS);
        keyMs.push(...typed);
        sortMs.push(sort.ms);
        idleMs.push(idle);
        loadPhases.push(load.phases);
        keyPhases.push(...typedPhases);
        sortPhases.push(sort.phases);
        process.stderr.write(`  round ${round}: reply → painted ${fmt(load.ms, 1)} ms (longest task meanwhile ${fmt(load.phases.longestTask ?? 0)} ms), JSON.parse ${fmt(load.parseMs, 1)} ms, keystrokes ${typed.map((t) => fmt(t, 1)).join(' ')} ms, sort ${fmt(sort.ms, 1)} ms (first ${sort.first})\n`);
      }
      console.log(`refresh: last reply → table painted median ${fmt(median(loadMs), 1)} ms; JSON.parse of the reply ${fmt(median(parseMs), 1)} ms + one frame`);
      console.log(`  ratio ${ratio(median(loadMs), median(referenceMs))} (median of per-round ratios ${pairedRatio(loadMs, referenceMs)}); target ≤ 3×`);
      console.log(`filter keystroke → painted: median ${fmt(median(keyMs), 1)} ms, max ${fmt(Math.max(...keyMs), 1)} ms; ${ratio(median(keyMs), FRAME_MS)} of one frame (an idle frame here: ${fmt(median(idleMs), 1)} ms); target ≤ 1 frame`);
      console.log(`sort by size → painted: median ${fmt(median(sortMs), 1)} ms; ${ratio(median(sortMs), 2 * FRAME_MS)} of two frames; target ≤ 2 frames`);
      console.log('where the time goes (medians of each phase; the refresh\'s "action" is reading the rows after the last reply):');
      console.log(`  refresh:   ${phasesLine(loadPhases)}`);
      console.log(`  keystroke: ${phasesLine(keyPhases)}`);
      console.log(`  sort:      ${phasesLine(sortPhases)}`);
    });
  } finally {
    await server.close();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? (e.stack ?? e.message) : e);
    process.exit(1);
  },
);
