// The results table in the running application: a search reply of 1000 hits with 50 leaf columns,
// served by a loopback server and shown through the test build's results page. In the same page:
// building the table's rows, building the same rows as plain text with formatGridText, and the
// table view's first render (the click on its view button → the frame painted). Prints times and
// ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/table-in-app.ts [--hits N] [--runs N]
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { addStyle, fmt, injectUiModule, median, numberOption, pairedRatio, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { FRAME_PHASES, phasesLine, type FramePhases } from '../lib/framePhases.js';
import { APP_ORIGIN, waitFor, type Browser } from '../../e2e/lib/index.js';

const HITS = Math.round(numberOption('--hits', 1000));
const RUNS = Math.round(numberOption('--runs', 7));
// Extra style rules put into the page before measuring, to try a change without a rebuild.
const EXTRA_CSS = textOption('--css');


/** A reply whose hits have 48 source leaves (flat, nested, lists as one cell) plus _id and _score: 50 columns. */
function searchReply(hits: number): string {
  const list = Array.from({ length: hits }, (_, i) => {
    const source: Record<string, unknown> = {};
    for (let f = 0; f < 40; f++) source[`field_${String(f).padStart(2, '0')}`] = f % 3 === 0 ? i * f : f % 3 === 1 ? `value ${i}-${f}, "quoted"` : i % 2 === 0;
    source.address = { street: `${i} Main St`, city: ['Lisboa', 'Zürich', 'Osaka'][i % 3], geo: { lat: i / 100, lon: -i / 100 } };
    source.tags = ['a', 'b', String(i)];
    source.variants = [{ size: 'M' }, { size: 'L' }];
    source.note = i % 7 === 0 ? 'line one\nline two' : null;
    source.updated_at = new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString();
    return { _index: 'bench', _id: `doc-${i}`, _score: 1 + (i % 10) / 10, _source: source };
  });
  return JSON.stringify({ took: 3, timed_out: false, hits: { total: { value: hits, relation: 'eq' }, max_score: 2, hits: list } });
}

// Resolves after the rendering update of the next frame (an animation-frame callback posts a
// message, which runs once that frame's style, layout and paint are done).
const PAGE_HELPERS = `
  const fns = window.__ztResultsTable;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(300); await painted(); };
  ${FRAME_PHASES}`;

const inPage = <T>(browser: Browser, body: string) => runInPage<T>(browser, PAGE_HELPERS, body, [], 120000, 200);

const TEXT_SAMPLES = `
  const hits = window.__ztHits;
  await settle();
  let started = performance.now();
  const columns = fns.columnsFromHits(hits);
  const rows = fns.buildTableRows(hits, columns);
  const rowsMs = performance.now() - started;
  await settle();
  started = performance.now();
  const text = fns.formatGridText(hits, columns);
  const gridMs = performance.now() - started;
  return { rowsMs, gridMs, columns: columns.length, rows: rows.length, chars: text.length };`;

// From the full reply's view (the table is not mounted there): a click on the table's view button
// → that frame painted.
const FIRST_RENDER = `
  const button = (view) => document.querySelector('.results-viewer__view[data-view="' + view + '"]');
  button('full').click();
  await settle();
  if (document.querySelector('.hits-table')) throw new Error('the table is still shown');
  await settle();
  // The full view's elements go with the click: taking them out of the page is part of the update.
  const before = document.getElementsByTagName('*').length;
  const phases = await timePhases(() => button('table').click());
  const cells = document.querySelectorAll('.hits-table td').length;
  return { ms: phases.total, cells, phases, before };`;

async function main() {
  const reply = searchReply(HITS);
  const server = http.createServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(reply);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const host = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  try {
    await withBenchApp(async ({ browser }) => {
      await browser.url(`${APP_ORIGIN}/__test__/results.html?${new URLSearchParams({ host, path: 'bench/_search' })}`);
      await waitFor('the reply shown', async () => (await browser.execute(`return document.querySelector('[data-state]')?.dataset.state;`)) === 'done', 30000);
      await injectUiModule(browser, 'results/resultsTable.ts', '__ztResultsTable');
      await addStyle(browser, EXTRA_CSS);
      await browser.execute('window.__ztHits = JSON.parse(arguments[0]).hits.hits;', reply);

      const rows: number[] = [];
      const grid: number[] = [];
      const render: number[] = [];
      const renderPhases: FramePhases[] = [];
      let shape = '';
      for (let round = 0; round <= RUNS; round++) {
        const t = await inPage<{ rowsMs: number; gridMs: number; columns: number; rows: number; chars: number }>(browser, TEXT_SAMPLES);
        const r = await inPage<{ ms: number; cells: number; phases: FramePhases; before: number }>(browser, FIRST_RENDER);
        shape = `${HITS} hits, ${t.columns} source columns plus _id and _score, ${r.cells} cells shown in the first frame, grid text ${fmt(t.chars / 1e6, 1)} M characters; ${r.before} elements in the page before the click`;
        process.stderr.write(`  ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: rows ${fmt(t.rowsMs, 1)} ms, formatGridText ${fmt(t.gridMs, 1)} ms, table first render ${fmt(r.ms)} ms\n`);
        if (round === 0) continue;
        rows.push(t.rowsMs);
        grid.push(t.gridMs);
        render.push(r.ms);
        renderPhases.push(r.phases);
      }
      console.log(`results table in the app's page: ${shape} (median of ${RUNS})`);
      console.log(`  columnsFromHits + buildTableRows          ${fmt(median(rows), 1)} ms`);
      console.log(`  formatGridText (the same rows as text)    ${fmt(median(grid), 1)} ms`);
      console.log(`  table view first render → frame painted   ${fmt(median(render))} ms`);
      console.log(`  rows / formatGridText           ${ratio(median(rows), median(grid))} (per-round median ${pairedRatio(rows, grid)})`);
      console.log(`  first render / formatGridText   ${ratio(median(render), median(grid))} (per-round median ${pairedRatio(render, grid)}; target ≤ 5×)`);
      console.log(`  where the time goes: ${phasesLine(renderPhases)}`);
    });
  } finally {
    server.close();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? e.stack ?? e.message : e);
    process.exit(1);
  },
);
