// The Aggregations view and the table's header sort in the running application: a reply of
// --buckets buckets (a terms aggregation with an average under each bucket) from being set to the
// frame painted, against JSON.parse of the same reply's text in the same page; and a header click
// on a table of --rows hits, from the click to the painted frame, against two frames (33.3 ms).
// Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/answers-in-app.ts [--buckets 10000] [--rows 1000] [--runs 7]
import { TASK_WATCH, addStyle, fmt, median, numberOption, pairedRatio, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { FRAME_PHASES, phasesLine, type FramePhases } from '../lib/framePhases.js';
import { APP_ORIGIN, startHttpServer, waitFor, type Browser } from '../../e2e/lib/index.js';

const BUCKETS = Math.round(numberOption('--buckets', 10_000));
const ROWS = Math.round(numberOption('--rows', 1000));
const RUNS = Math.round(numberOption('--runs', 7));
// Extra style rules put into the page before measuring, to try a change without a rebuild.
const EXTRA_CSS = textOption('--css');
const LIMIT_MS = numberOption('--limit', 180) * 1000;
const TWO_FRAMES_MS = 2000 / 60;

function aggregationReply(buckets: number): string {
  const list = Array.from({ length: buckets }, (_, i) => ({
    key: `key-${String(i).padStart(6, '0')}`,
    doc_count: (i * 7919) % 100_000,
    avg_price: { value: ((i * 37) % 1000) / 7 },
  }));
  return JSON.stringify({
    took: 12,
    timed_out: false,
    hits: { total: { value: buckets * 10, relation: 'eq' }, max_score: null, hits: [] },
    aggregations: { by_key: { doc_count_error_upper_bound: 0, sum_other_doc_count: 0, buckets: list } },
  });
}

function hitsReply(rows: number): string {
  const hits = Array.from({ length: rows }, (_, i) => ({
    _index: 'bench',
    _id: `doc-${i}`,
    _score: 1,
    _source: { name: `name ${(i * 7919) % rows}`, price: ((i * 37) % 1000) / 7, created: `2024-01-${String((i % 28) + 1).padStart(2, '0')}`, tag: ['a', 'b', 'c'][i % 3] },
  }));
  return JSON.stringify({ hits: { total: { value: rows }, hits } });
}

const PAGE_HELPERS = `
  const page = window.__ztResultsPage;
  const bench = window.__ztBench;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(300); await painted(); };
  ${TASK_WATCH}
  ${FRAME_PHASES}`;

const inPage = <T>(browser: Browser, body: string) => runInPage<T>(browser, PAGE_HELPERS, body, [], LIMIT_MS, 200);

async function sendText(browser: Browser, name: string, text: string): Promise<void> {
  await browser.execute('window.__ztBench = window.__ztBench || {}; window.__ztBench[arguments[0]] = [];', name);
  const PIECE = 1 << 20;
  for (let at = 0; at < text.length; at += PIECE) {
    await browser.execute('window.__ztBench[arguments[0]].push(arguments[1]);', name, text.slice(at, at + PIECE));
  }
  await browser.execute('window.__ztBench[arguments[0]] = window.__ztBench[arguments[0]].join("");', name);
}

interface Sample {
  measured: number;
  longestTask: number;
  parse: number;
  phases: FramePhases;
}

async function main() {
  const aggText = aggregationReply(BUCKETS);
  const tableText = hitsReply(ROWS);
  const server = await startHttpServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ hits: { total: { value: 1 }, hits: [{ _id: '1', _source: { a: 1 } }] } }));
  });
  try {
    await withBenchApp(async (app) => {
      const { browser } = app;
      await browser.url(`${APP_ORIGIN}/__test__/results.html?${new URLSearchParams({ host: server.url, path: 'bench/_search' })}`);
      await waitFor('the page ready', async () => (await browser.execute(`return document.querySelector('[data-state]')?.dataset.state;`)) === 'done', 30000);
      await sendText(browser, 'aggText', aggText);
      await addStyle(browser, EXTRA_CSS);
      await sendText(browser, 'tableText', tableText);
      console.log(`answers in the app's page: an aggregation reply of ${BUCKETS} buckets (${fmt(aggText.length / 1e6, 2)} MB); a table of ${ROWS} hits`);

      // ---- Aggregations: set → painted against JSON.parse ----
      const agg: Sample[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const s = await inPage<Sample>(
          browser,
          `page.show(undefined);
           await settle();
           const value = JSON.parse(bench.aggText);
           await settle();
           const stop = watchTasks();
           const phases = await timePhases(() => page.show(value));
           const longestTask = stop();
           if (!document.querySelector('[data-testid="agg-table"][data-agg="by_key"]')) throw new Error('no aggregation table painted');
           await settle();
           const parseStarted = performance.now();
           JSON.parse(bench.aggText);
           const parse = performance.now() - parseStarted;
           return { measured: phases.total, longestTask, parse, phases };`,
        );
        process.stderr.write(`  aggregations ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: painted ${fmt(s.measured)} ms, longest task ${fmt(s.longestTask)} ms, JSON.parse ${fmt(s.parse)} ms\n`);
        if (round > 0) agg.push(s);
      }
      const painted = agg.map((s) => s.measured);
      const parse = agg.map((s) => s.parse);
      console.log(`  Aggregations view of ${BUCKETS} buckets (median of ${RUNS})`);
      console.log(`    set → frame painted        ${fmt(median(painted))} ms; JSON.parse ${fmt(median(parse))} ms`);
      console.log(`    painted / JSON.parse       ${ratio(median(painted), median(parse))} (per-round median ${pairedRatio(painted, parse)}; target ≤ 5×)`);
      console.log(`    where the time goes: ${phasesLine(agg.map((s) => s.phases))}`);

      // ---- Header click on the table: click → painted against two frames ----
      await inPage(browser, `page.show(JSON.parse(bench.tableText)); await settle();`);
      await browser.$('.results-viewer__view[data-view="table"]').click();
      await waitFor('the table', async () => (await browser.execute(`return !!document.querySelector('.hits-table__grid thead button[data-column="price"]');`)) === true, 30000);
      const clicks: number[] = [];
      const clickPhases: FramePhases[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const column = ['price', 'name', 'created', 'tag'][round % 4];
        const s = await inPage<Sample>(
          browser,
          `await settle();
           const button = document.querySelector('.hits-table__grid thead button[data-column="${column}"]');
           // Clicked from an animation-frame callback, so the sort's style, layout and paint fall in
           // that frame's rendering update; a message posted then runs once it is painted.
           // The phases: the click's handlers, Vue's flush (a microtask queued after it), style and
           // layout forced right then (the engine would do them next), and the paint until the message
           // (no wait: the frame is already under way).
           const result = await new Promise((resolve) => requestAnimationFrame(() => {
             const started = performance.now();
             button.click();
             const clicked = performance.now();
             Promise.resolve().then(() => {
               const updated = performance.now();
               getComputedStyle(document.body).color;
               const styled = performance.now();
               document.body.getBoundingClientRect();
               const laidOut = performance.now();
               const channel = new MessageChannel();
               channel.port1.onmessage = () => {
                 const now = performance.now();
                 const phases = { action: clicked - started, update: updated - clicked, wait: 0, style: styled - updated, layout: laidOut - styled, paint: now - laidOut, total: now - started };
                 resolve({ measured: now - started, longestTask: 0, parse: 0, phases });
               };
               channel.port2.postMessage(0);
             });
           }));
           if (!document.querySelector('.hits-table__sorted')) throw new Error('the click did not sort');
           return result;`,
        );
        process.stderr.write(`  header click ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`} (${column}): painted ${fmt(s.measured, 1)} ms\n`);
        if (round > 0) {
          clicks.push(s.measured);
          clickPhases.push(s.phases);
        }
      }
      console.log(`  header click on a ${ROWS}-row table (median of ${RUNS})`);
      console.log(`    click → frame painted      ${fmt(median(clicks), 1)} ms`);
      console.log(`    painted / two frames       ${ratio(median(clicks), TWO_FRAMES_MS)} (target ≤ 1×)`);
      console.log(`    where the time goes: ${phasesLine(clickPhases)}`);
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
