// The JSON tree in the running application: a large search reply shown in the compare view's
// slot A, against JSON.stringify of the same value and against the same pretty text shown in a
// <pre>, all in the same page; then folding one hit of the shown tree. Prints times and ratios;
// never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/tree-in-app.ts [--runs N] [--mb N] [--folds N] [--limit SECONDS]
import { TASK_WATCH, addStyle, flag, fmt, injectUiModule, median, numberOption as option, pageProcessPssKiB, pairedRatio, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { searchReply } from './searchReplyFixture.js';
import { sleep, waitFor, type App, type Browser } from '../../e2e/lib/index.js';

const RUNS = option('--runs', 7);
const MB = option('--mb', 10);
const FOLDS = option('--folds', 10);
// How long one sample may keep the page busy before the run gives up on it.
const LIMIT_MS = option('--limit', 180) * 1000;
const FRAME_MS = 1000 / 60;
// Only the markup against stringify: no painted tree, no folding (a 10 MB tree takes minutes to lay out).
const MARKUP_ONLY = flag('--markup-only');
// Fold the last hits (nothing below them moves) instead of the first.
const FOLD_FROM_END = flag('--fold-last');
// Extra style rules put into the page before measuring, to try a change without a rebuild.
const EXTRA_CSS = textOption('--css');


// ---------------------------------------------------------------------------------------------
// Page side. Every script is a string (see e2e/README.md) and runs as the body of an async
// function with the page's stores at hand.

const PAGE_HELPERS = `
  const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
  const compare = pinia._s.get('jsonCompare');
  const bench = window.__ztBench;
  const LEFT = '.compare-view__panel[data-side="left"]';
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // Resolves after the rendering update of the next frame: its animation-frame callback posts a
  // message, which runs once that frame's style, layout and paint are done. Also gives the frame
  // after it (two animation frames).
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const raf = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const painted = performance.now();
      requestAnimationFrame(() => resolve({ raf, painted, secondRaf: performance.now() }));
    };
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await nextFrame(); await sleep(400); await nextFrame(); };
  ${TASK_WATCH}`;

/** Runs a page script with the page's stores at hand; it may keep the page busy for up to `--limit` seconds. */
const inPage = <T>(browser: Browser, body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, LIMIT_MS, 1000);

/** Hands the reply's text to the page in pieces and parses it there. */
async function sendReply(browser: Browser, text: string): Promise<{ hits: number }> {
  await browser.execute('window.__ztBench = { parts: [] };');
  const PIECE = 1 << 20;
  for (let at = 0; at < text.length; at += PIECE) {
    await browser.execute('window.__ztBench.parts.push(arguments[0]);', text.slice(at, at + PIECE));
  }
  return inPage(
    browser,
    `bench.text = bench.parts.join('');
     bench.value = JSON.parse(bench.text);
     bench.parts = null;
     return { hits: bench.value.hits.hits.length };`,
  );
}

async function openCompare(browser: Browser): Promise<void> {
  await browser.$('a[data-tab="compare"]').click();
  await browser.$('.compare-view').waitForExist({ timeout: 10000 });
  await waitFor(
    'the stored slots read',
    async () => (await browser.execute(`return document.querySelector('.compare-view__status')?.textContent.trim() ?? null;`)) !== 'Loading…',
    10000,
  );
}

/**
 * Sets slot A once the way a paste does (through the store, which writes the slot to storage)
 * and reports how that went. The samples then put a slot holding the same value straight into
 * the store (the shape the store makes), so that they time the view and not the storage write.
 */
async function firstSet(browser: Browser): Promise<{ ms: number; error: string | null; items: number }> {
  return inPage(
    browser,
    `compare.setMode('full');
     await settle();
     const started = performance.now();
     let error = null;
     try {
       await compare.setFromManual('left', bench.value);
     } catch (e) {
       error = (e && e.name ? e.name + ': ' : '') + String(e && e.message || e);
     }
     const { painted } = await nextFrame();
     const items = document.querySelectorAll(LEFT + ' .json-tree li').length;
     bench.slot = compare.left?.data === bench.value
       ? compare.left
       : { id: 'bench-' + Date.now(), host: 'manual', alias: null, label: '(no _id)', addedAt: Date.now(), data: bench.value };
     return { ms: painted - started, error, items };`,
  );
}

interface TreeSample {
  /** Slot set → the view's update done (the markup built and inserted, nothing laid out yet). */
  update: number;
  /** Slot set → that frame's rendering update done (style, layout, paint). */
  painted: number;
  /** Slot set → the animation frame after it. */
  twoRafs: number;
  items: number;
  /** The longest time the page's main thread was busy in one go while showing it. */
  longestTask: number;
}

const TREE_SAMPLE = `
  compare.left = null;
  await settle();
  if (document.querySelector(LEFT + ' .json-tree-viewer')) throw new Error('slot A still shows a tree');
  const stopWatch = watchTasks();
  const started = performance.now();
  compare.left = bench.slot;
  // Queued after the view's update (already queued by the assignment): the update, the markup
  // and its insertion into the page are done when this runs.
  let updated = 0;
  queueMicrotask(() => { updated = performance.now(); });
  const f = await nextFrame();
  const longestTask = stopWatch();
  const items = document.querySelectorAll(LEFT + ' .json-tree li').length;
  return { update: updated - started, painted: f.painted - started, twoRafs: f.secondRaf - started, items, longestTask };`;

// The reference: JSON.parse of the reply's text in the page.
const PARSE_SAMPLE = `
  await settle();
  const started = performance.now();
  JSON.parse(bench.text);
  return performance.now() - started;`;

// The tree's markup builder on its own (the same module the view uses, bundled and minified the
// way the app's build does), on the same value in the same page.
const MARKUP_SAMPLE = `
  await settle();
  const started = performance.now();
  const markup = window.__ztTreeMarkup.renderJsonTreeMarkup(bench.value);
  const ms = performance.now() - started;
  return { ms, chars: markup.length };`;

const STRINGIFY_SAMPLE = `
  await settle();
  const started = performance.now();
  const text = JSON.stringify(bench.value, null, 2);
  const ms = performance.now() - started;
  return { ms, chars: text.length };`;

interface PreSample {
  /** Stringify, the text into a <pre> in slot A's place → that frame's rendering update done. */
  painted: number;
  /** The part of it after the text was made: insertion, style, layout, paint. */
  show: number;
  height: number;
}

// Slot A is empty here (the last tree sample is cleared first); the <pre> goes where the tree
// would be, in the same scrolled box, with the tree's font.
const PRE_SAMPLE = `
  compare.left = null;
  await settle();
  const box = document.querySelector(LEFT + ' .compare-view__body');
  const pre = document.createElement('pre');
  pre.style.cssText = 'margin: 0; font: 13px/1.45 ui-monospace, SFMono-Regular, Menlo, Consolas, monospace;';
  const started = performance.now();
  const text = JSON.stringify(bench.value, null, 2);
  const made = performance.now();
  pre.textContent = text;
  box.prepend(pre);
  const f = await nextFrame();
  const height = pre.getBoundingClientRect().height;
  pre.remove();
  return { painted: f.painted - started, show: f.painted - made, height };`;

interface FoldSample {
  /** The click's own work: the fold handler switching the class (synchronous). */
  handler: number;
  /** Click (at the start of a frame) → that frame's rendering update done. */
  painted: number;
  /** The frame of the click → the next animation frame (one frame when nothing was dropped). */
  frameGap: number;
  collapsed: boolean;
}

// Folds or unfolds the top-level hit args[0]: clicks its fold control from an animation-frame
// callback, so the fold's style, layout and paint fall in that frame's rendering update.
const FOLD_SAMPLE = `
  const outer = [...document.querySelectorAll(LEFT + ' .json-tree li.json-branch')]
    .find((li) => li.querySelector(':scope > .json-key')?.textContent === '"hits"');
  const inner = [...outer.querySelectorAll(':scope > ul > li.json-branch')]
    .find((li) => li.querySelector(':scope > .json-key')?.textContent === '"hits"');
  const hits = inner.querySelectorAll(':scope > ul > li:not(.json-chunk)');
  const hit = hits[args[0] >= 0 ? args[0] : hits.length + args[0]];
  hit.scrollIntoView({ block: 'nearest' });
  const toggle = hit.querySelector(':scope > .json-toggle');
  await settle();
  const before = hit.classList.contains('is-collapsed');
  const result = await new Promise((resolve) => requestAnimationFrame((frame) => {
    const clicked = performance.now();
    toggle.click();
    const handler = performance.now() - clicked;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const painted = performance.now();
      requestAnimationFrame((next) => resolve({ handler, painted: painted - clicked, frameGap: next - frame }));
    };
    channel.port2.postMessage(0);
  }));
  const collapsed = hit.classList.contains('is-collapsed');
  if (collapsed === before) throw new Error('the click did not fold or unfold the hit');
  return { ...result, collapsed };`;

// Animation-frame intervals with nothing to do: what one frame is on this display.
const IDLE_FRAMES = `
  await settle();
  const times = [];
  await new Promise((resolve) => {
    const step = (t) => { times.push(t); if (times.length < 31) requestAnimationFrame(step); else resolve(); };
    requestAnimationFrame(step);
  });
  return times.slice(1).map((t, i) => t - times[i]);`;

// ---------------------------------------------------------------------------------------------

/** Returns whether the tree was shown, so that it can be folded. */
/**
 * The markup builder against JSON.stringify, in turn in each round (round 0 warms up), both on
 * the parsed value in the page: both produce a text for every node of the value.
 */
async function markupBench(browser: Browser, mb: number, hits: number): Promise<void> {
  await injectUiModule(browser, 'results/jsonTreeMarkup.ts', '__ztTreeMarkup');
  const markup: number[] = [];
  const stringify: number[] = [];
  let chars = { markup: 0, pretty: 0 };
  for (let round = 0; round <= RUNS; round++) {
    const s = await inPage<{ ms: number; chars: number }>(browser, STRINGIFY_SAMPLE);
    const k = await inPage<{ ms: number; chars: number }>(browser, MARKUP_SAMPLE);
    process.stderr.write(`  ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: stringify ${fmt(s.ms)} ms, markup ${fmt(k.ms)} ms\n`);
    chars = { markup: k.chars, pretty: s.chars };
    if (round === 0) continue;
    stringify.push(s.ms);
    markup.push(k.ms);
  }
  const perRound = pairedRatio(markup, stringify);
  console.log(`tree markup of a ${fmt(mb, 1)} MB search reply (${hits} hits) in the app's page (median of ${RUNS})`);
  console.log(`  renderJsonTreeMarkup(value)         ${fmt(median(markup))} ms   (${fmt(chars.markup / 1e6, 1)} M characters)`);
  console.log(`  JSON.stringify(value, null, 2)      ${fmt(median(stringify))} ms   (${fmt(chars.pretty / 1e6, 1)} M characters)`);
  console.log(`  markup / stringify   ${ratio(median(markup), median(stringify))} (per-round median ${perRound}; target ≤ 4×)`);
}

async function treeBench(app: App): Promise<boolean> {
  const { browser } = app;
  const reply = searchReply(MB * 1000 * 1000);
  const mb = reply.text.length / 1e6;
  process.stderr.write(`reply: ${fmt(mb, 1)} MB, ${reply.hits} hits\n`);
  await openCompare(browser);
  const sent = await sendReply(browser, reply.text);
  if (sent.hits !== reply.hits) throw new Error(`the page parsed ${sent.hits} hits of ${reply.hits}`);

  await markupBench(browser, mb, reply.hits);
  if (MARKUP_ONLY) return false;

  // The page process's memory before and after the reply is shown (the slot put straight into the
  // store, as the samples do; the parsed reply is already in the page).
  await inPage(browser, `compare.setMode('full'); compare.left = null; await settle();`);
  await sleep(1000);
  const pssBefore = await pageProcessPssKiB(app);
  await inPage(
    browser,
    `compare.left = { id: 'bench-memory', host: 'manual', alias: null, label: '(no _id)', addedAt: Date.now(), data: bench.value };
     await nextFrame();
     await settle();`,
  );
  await sleep(1000);
  const pssShown = await pageProcessPssKiB(app);
  const memoryLine =
    `page process memory (PSS) growth from showing it: ${fmt((pssShown - pssBefore) / 1024)} MiB ` +
    `(${ratio((pssShown - pssBefore) * 1024, reply.text.length)} the reply's size; target ≤ 10×)`;
  process.stderr.write(memoryLine + '\n');

  const first = await firstSet(browser);
  const firstLine = first.error
    ? `setting slot A through the store (as its Set button does) failed after ${fmt(first.ms)} ms: ${first.error}`
    : `setting slot A through the store (as its Set button does, with the storage write), cold: ${fmt(first.ms)} ms`;
  process.stderr.write(firstLine + '\n');

  const tree: TreeSample[] = [];
  const parse: number[] = [];
  const stringify: number[] = [];
  const pre: PreSample[] = [];
  let items = 0;
  // Round 0 warms up and is not counted. The three are taken in turn within a round, so that
  // neighbouring samples see the same machine load; each ratio is also given as the median of
  // the per-round ratios, which holds steadier than a ratio of medians on a shared machine.
  let failure = '';
  const attempt = <T>(body: string) =>
    inPage<T>(browser, body).catch((e: Error) => {
      failure = e.message.split('\n')[0];
      return undefined;
    });
  let warmUp: { s?: number; p?: PreSample; t?: TreeSample } = {};
  for (let round = 0; round <= RUNS && !failure; round++) {
    const s = await attempt<{ ms: number; chars: number }>(STRINGIFY_SAMPLE);
    const p = s && (await attempt<PreSample>(PRE_SAMPLE));
    if (p && !(p.height > 0)) throw new Error('the <pre> was not laid out');
    const t = p && (await attempt<TreeSample>(TREE_SAMPLE));
    const j = t && (await attempt<number>(PARSE_SAMPLE));
    const label = round === 0 ? 'warm-up' : `round ${round}/${RUNS}`;
    const shown = (ms: number | undefined, more = '') => (ms === undefined ? 'n/a' : `${fmt(ms)} ms${more}`);
    process.stderr.write(
      `  ${label}: stringify ${shown(s?.ms)}, <pre> ${shown(p?.painted, p ? ` (shown ${fmt(p.show)})` : '')}, ` +
        `tree ${shown(t?.painted, t ? ` (update ${fmt(t.update)}, longest task ${fmt(t.longestTask)})` : '')}, JSON.parse ${shown(j)}${failure ? `; ${failure}` : ''}\n`,
    );
    if (t) {
      items ||= t.items;
      if (t.items === 0 || t.items !== items) throw new Error(`the tree showed ${t.items} items, before ${items}`);
    }
    if (round === 0) {
      warmUp = { s: s?.ms, p, t };
      continue;
    }
    if (s && p && t && j !== undefined) {
      parse.push(j);
      stringify.push(s.ms);
      pre.push(p);
      tree.push(t);
    }
  }
  if (tree.length === 0) {
    // Not one whole round: report the warm-up round's samples, marked as such.
    const one = (ms: number | undefined) => (ms === undefined ? 'n/a' : `${fmt(ms)} ms`);
    console.log(`JSON tree of a ${fmt(mb, 1)} MB search reply (${reply.hits} hits) in compare slot A, full mode: warm-up round only`);
    console.log(`  tree: slot set → frame painted      ${one(warmUp.t?.painted)}${warmUp.t ? ` (view update ${fmt(warmUp.t.update)} ms, ${warmUp.t.items} items)` : ''}`);
    console.log(`  JSON.stringify(value, null, 2)      ${one(warmUp.s)}`);
    console.log(`  stringify + <pre> → frame painted   ${one(warmUp.p?.painted)}`);
    if (warmUp.t && warmUp.s && warmUp.p) {
      console.log(`  tree / stringify   ${ratio(warmUp.t.painted, warmUp.s)}   tree / <pre>   ${ratio(warmUp.t.painted, warmUp.p.painted)}`);
    }
    console.log(`  stopped: ${failure}`);
    console.log(`  ${firstLine}`);
    return false;
  }
  if (failure) console.log(`  stopped after ${tree.length} of ${RUNS} rounds: ${failure}`);

  const m = {
    tree: median(tree.map((t) => t.painted)),
    treeUpdate: median(tree.map((t) => t.update)),
    treeTwoRafs: median(tree.map((t) => t.twoRafs)),
    stringify: median(stringify),
    parse: median(parse),
    longestTask: median(tree.map((t) => t.longestTask)),
    pre: median(pre.map((p) => p.painted)),
    preShow: median(pre.map((p) => p.show)),
  };
  const treePainted = tree.map((t) => t.painted);
  const prePainted = pre.map((p) => p.painted);
  console.log(`JSON tree of a ${fmt(mb, 1)} MB search reply (${reply.hits} hits, ${items} items) in compare slot A, full mode (median of ${tree.length})`);
  console.log(`  tree: slot set → frame painted      ${fmt(m.tree)} ms   (view update with markup and insertion ${fmt(m.treeUpdate)} ms, then style/layout/paint ${fmt(m.tree - m.treeUpdate)} ms; two rAFs ${fmt(m.treeTwoRafs)} ms)`);
  console.log(`  JSON.stringify(value, null, 2)      ${fmt(m.stringify)} ms`);
  console.log(`  stringify + <pre> → frame painted   ${fmt(m.pre)} ms   (after the text was made ${fmt(m.preShow)} ms)`);
  console.log(`  tree / stringify   ${ratio(m.tree, m.stringify)} (per-round median ${pairedRatio(treePainted, stringify)})`);
  console.log(`  tree / <pre>       ${ratio(m.tree, m.pre)} (per-round median ${pairedRatio(treePainted, prePainted)})`);
  console.log(`  JSON.parse of the reply in the page   ${fmt(m.parse)} ms`);
  console.log(`  tree / JSON.parse  ${ratio(m.tree, m.parse)} (per-round median ${pairedRatio(treePainted, parse)}; target ≤ 10×)`);
  console.log(`  longest main-thread task while showing it ${fmt(m.longestTask)} ms: / JSON.parse ${ratio(m.longestTask, m.parse)} (per-round median ${pairedRatio(tree.map((t) => t.longestTask), parse)}; target ≤ 3×)`);
  console.log(`  ${memoryLine}`);
  console.log(`  ${firstLine}`);
  return true;
}

interface FoldRun {
  painted: number[];
  gaps: number[];
  handler: number[];
}

async function foldRun(browser: Browser, label: string): Promise<FoldRun> {
  const run: FoldRun = { painted: [], gaps: [], handler: [] };
  for (let i = 0; i < FOLDS; i++) {
    // Fold, then unfold, the first hits in turn (in view, with every later hit below them).
    const which = Math.floor(i / 2) % 5;
    const sample = await inPage<FoldSample>(browser, FOLD_SAMPLE, FOLD_FROM_END ? -1 - which : which);
    run.painted.push(sample.painted);
    run.gaps.push(sample.frameGap);
    run.handler.push(sample.handler);
    process.stderr.write(`  ${label}: ${sample.collapsed ? 'fold  ' : 'unfold'} hit ${which}: handler ${fmt(sample.handler, 2)} ms, painted ${fmt(sample.painted, 1)} ms, frame gap ${fmt(sample.frameGap, 1)} ms\n`);
  }
  return run;
}

/**
 * Folds and unfolds hits of the large tree, then the same in a tree of the first ten hits of the
 * same reply: the small tree is what one visible change costs the engine on this display.
 */
async function foldBench(app: App): Promise<void> {
  const { browser } = app;
  await inPage(browser, `compare.left = bench.slot; await settle();`);
  const idle = await inPage<number[]>(browser, IDLE_FRAMES);
  const large = await foldRun(browser, 'large');
  await inPage(
    browser,
    `const value = bench.slot.data;
     compare.left = { ...bench.slot, id: bench.slot.id + '-small', data: { ...value, hits: { ...value.hits, hits: value.hits.hits.slice(0, 10) } } };
     await settle();`,
  );
  const small = await foldRun(browser, 'small');
  const idleFrame = median(idle);
  const line = (name: string, run: FoldRun) => {
    const over = run.painted.filter((ms) => ms >= FRAME_MS).length;
    const dropped = run.gaps.filter((ms) => ms > idleFrame * 1.5).length;
    console.log(`  ${name}`);
    console.log(`    fold handler (class switch)        median ${fmt(median(run.handler), 2)} ms, max ${fmt(Math.max(...run.handler), 2)} ms`);
    console.log(`    click → frame painted              median ${fmt(median(run.painted), 1)} ms, max ${fmt(Math.max(...run.painted), 1)} ms: ${over === 0 ? 'every one under one frame' : `${over} of ${FOLDS} at or over one frame (16.7 ms)`}`);
    console.log(`    two rAFs (click's frame → next)    median ${fmt(median(run.gaps), 1)} ms: ${dropped === 0 ? 'no frame dropped' : `${dropped} of ${FOLDS} dropped a frame`}`);
  };
  console.log(`folding one hit (${FOLDS} folds and unfolds each; idle frame ${fmt(idleFrame, 1)} ms)`);
  line('in the large tree', large);
  line('in a tree of its first 10 hits (the engine\'s cost of one visible change here)', small);
  console.log(`  large / small, click → painted   ${ratio(median(large.painted), median(small.painted))}`);
}

async function main() {
  await withBenchApp(async (app) => {
    await addStyle(app.browser, EXTRA_CSS);
    if (await treeBench(app)) await foldBench(app);
    else if (!MARKUP_ONLY) console.log('folding: skipped, the tree could not be measured');
  });
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? e.stack ?? e.message : e);
    process.exit(1);
  },
);
