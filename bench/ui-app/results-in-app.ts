// The results viewer in the running application with a large search reply: the full-response view
// of a reply of --mb MB, and the hits view of its first --cards hits, each from the reply being set
// to the frame painted, against JSON.parse of the same reply's text in the same page. Also the
// longest main-thread task while showing it and the page process's memory growth. Prints times and
// ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/results-in-app.ts [--mb 10] [--cards 5000] [--runs 5]
import { TASK_WATCH, fmt, median, numberOption, pageProcessPssKiB, pairedRatio, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';
import { APP_ORIGIN, sleep, startHttpServer, waitFor, type App, type Browser } from '../../e2e/lib/index.js';
import { searchReply } from './searchReplyFixture.js';

const MB = numberOption('--mb', 10);
const CARDS = Math.round(numberOption('--cards', 5000));
const RUNS = Math.round(numberOption('--runs', 5));
const LIMIT_MS = numberOption('--limit', 180) * 1000;

const PAGE_HELPERS = `
  const page = window.__ztResultsPage;
  const bench = window.__ztBench;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // Resolves once the next frame's style, layout and paint are done.
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(400); await painted(); };
  ${TASK_WATCH}`;

const inPage = <T>(browser: Browser, body: string) => runInPage<T>(browser, PAGE_HELPERS, body, [], LIMIT_MS, 200);

interface ShowSample {
  painted: number;
  longestTask: number;
  parse: number;
}

/** Clears the viewer, then sets the reply `which` ("full" or "cards") and waits for the painted frame. */
const showSample = (which: 'full' | 'cards') => `
  page.show(undefined);
  await settle();
  const value = bench.${which};
  const stop = watchTasks();
  const started = performance.now();
  page.show(value);
  const done = await painted();
  const longestTask = stop();
  await settle();
  const parseStarted = performance.now();
  JSON.parse(bench.${which}Text);
  const parse = performance.now() - parseStarted;
  return { painted: done - started, longestTask, parse };`;

async function chooseView(browser: Browser, view: 'full' | 'hits'): Promise<void> {
  await browser.$(`.results-viewer__view[data-view="${view}"]`).click();
  await waitFor(`the ${view} view`, async () => (await browser.execute(`return document.querySelector('.results-viewer__view.is-active')?.dataset.view;`)) === view, 30000);
}

async function measure(app: App, which: 'full' | 'cards', label: string): Promise<void> {
  const { browser } = app;
  const samples: ShowSample[] = [];
  for (let round = 0; round <= RUNS; round++) {
    const s = await inPage<ShowSample>(browser, showSample(which));
    process.stderr.write(`  ${label} ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: painted ${fmt(s.painted)} ms, longest task ${fmt(s.longestTask)} ms, JSON.parse ${fmt(s.parse)} ms\n`);
    if (round > 0) samples.push(s);
  }
  const painted = samples.map((s) => s.painted);
  const longest = samples.map((s) => s.longestTask);
  const parse = samples.map((s) => s.parse);
  console.log(`  ${label} (median of ${RUNS})`);
  console.log(`    set → frame painted        ${fmt(median(painted))} ms; JSON.parse ${fmt(median(parse))} ms`);
  console.log(`    painted / JSON.parse       ${ratio(median(painted), median(parse))} (per-round median ${pairedRatio(painted, parse)}; target ≤ 10×)`);
  console.log(`    longest task / JSON.parse  ${ratio(median(longest), median(parse))} (${fmt(median(longest))} ms; per-round median ${pairedRatio(longest, parse)}; target ≤ 3×)`);
}

async function main() {
  const reply = searchReply(MB * 1000 * 1000);
  // The page opens on a small reply with hits, so that every view button is there.
  const server = await startHttpServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ hits: { total: { value: 1 }, hits: [{ _id: '1', _source: { a: 1 } }] } }));
  });
  try {
    await withBenchApp(async (app) => {
      const { browser } = app;
      await browser.url(`${APP_ORIGIN}/__test__/results.html?${new URLSearchParams({ host: server.url, path: 'bench/_search' })}`);
      await waitFor('the page ready', async () => (await browser.execute(`return document.querySelector('[data-state]')?.dataset.state;`)) === 'done', 30000);
      await browser.execute('window.__ztBench = { parts: [] };');
      const PIECE = 1 << 20;
      for (let at = 0; at < reply.text.length; at += PIECE) {
        await browser.execute('window.__ztBench.parts.push(arguments[0]);', reply.text.slice(at, at + PIECE));
      }
      const shape = await inPage<{ hits: number; cards: number; cardsMb: number }>(
        browser,
        `bench.fullText = bench.parts.join('');
         bench.parts = null;
         bench.full = JSON.parse(bench.fullText);
         const hits = bench.full.hits.hits.slice(0, ${CARDS});
         bench.cards = { ...bench.full, hits: { ...bench.full.hits, hits } };
         bench.cardsText = JSON.stringify(bench.cards);
         return { hits: bench.full.hits.hits.length, cards: hits.length, cardsMb: bench.cardsText.length / 1e6 };`,
      );
      console.log(`results viewer in the app's page: a ${fmt(reply.text.length / 1e6, 1)} MB reply of ${shape.hits} hits; its first ${shape.cards} hits (${fmt(shape.cardsMb, 1)} MB) as cards`);

      // Memory: the full view of the large reply, from an empty viewer to the reply shown.
      await chooseView(browser, 'full');
      await inPage(browser, `page.show(undefined); await settle();`);
      await sleep(1000);
      const before = await pageProcessPssKiB(app);
      await inPage(browser, `page.show(bench.full); await painted(); await settle();`);
      await sleep(1000);
      const after = await pageProcessPssKiB(app);
      console.log(`  full-response view: page process memory (PSS) growth ${fmt((after - before) / 1024)} MiB, ${ratio((after - before) * 1024, reply.text.length)} the reply's size (target ≤ 10×)`);

      await measure(app, 'full', `full-response view of the ${fmt(reply.text.length / 1e6, 1)} MB reply`);
      await inPage(browser, `page.show(bench.cards); await settle();`);
      await chooseView(browser, 'hits');
      await measure(app, 'cards', `hits view with ${shape.cards} cards`);
    });
  } finally {
    await server.close();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? e.stack ?? e.message : e);
    process.exit(1);
  },
);
