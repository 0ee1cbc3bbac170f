// A large reply pasted into compare slot A, in the running application: the text is put into the
// slot's paste area (not timed), then "Set as A" is clicked and the sample runs to two frames after
// the tree is on screen: parsing, the slot's storage write, the paste area's removal and the tree
// drawn, all included. Against `JSON.parse` of the paste area's text in the same page and round. The clear
// link then empties the slot for the next round. Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/compare-paste.ts [--mb 10] [--runs 5]
import { fmt, median, numberOption, pairedRatio, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';
import { waitFor, type Browser } from '../../e2e/lib/index.js';
import { searchReply } from './searchReplyFixture.js';

const MB = numberOption('--mb', 10);
const RUNS = Math.round(numberOption('--runs', 5));

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(300); await painted(); };
  const panel = () => document.querySelector('.compare-view__panel[data-side="left"]');`;

const inPage = <T>(browser: Browser, body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 600000, 200);

// The text goes in as a paste leaves it: the area's value, then its input event.
const PASTE = `
  const area = panel().querySelector('textarea');
  area.value = window.__ztPasteText;
  area.dispatchEvent(new Event('input', { bubbles: true }));
  await settle();`;

// The tree counts as shown once its root is in the panel; the frame after that is painted, then one more.
const SET_SAMPLE = `
  const button = panel().querySelector('.compare-view__set');
  // The reference parses the text as the page holds it after the paste (the area's own value).
  const pasted = panel().querySelector('textarea').value;
  await settle();
  let treeAt = 0;
  const observer = new MutationObserver(() => {
    if (!treeAt && panel().querySelector('.json-tree')) treeAt = performance.now();
  });
  observer.observe(panel(), { subtree: true, childList: true });
  // The slot's storage write, timed apart: the document made into text, then handed to storage.
  const stringify = JSON.stringify;
  const setItem = Storage.prototype.setItem;
  const parse = JSON.parse;
  let stringifyMs = 0;
  let setItemMs = 0;
  let parseInClickMs = 0;
  JSON.stringify = function (...a) { const s0 = performance.now(); try { return stringify.apply(this, a); } finally { stringifyMs += performance.now() - s0; } };
  JSON.parse = function (...a) { const s0 = performance.now(); try { return parse.apply(this, a); } finally { parseInClickMs += performance.now() - s0; } };
  Storage.prototype.setItem = function (...a) { const s0 = performance.now(); try { return setItem.apply(this, a); } finally { setItemMs += performance.now() - s0; } };
  const t0 = performance.now();
  button.click();
  while (!treeAt) {
    await painted();
    if (performance.now() - t0 > 120000) throw new Error('no tree after two minutes');
    if (panel().querySelector('.compare-view__error')) throw new Error(panel().querySelector('.compare-view__error').textContent);
  }
  observer.disconnect();
  JSON.stringify = stringify;
  JSON.parse = parse;
  Storage.prototype.setItem = setItem;
  await painted();
  const done = await painted();
  const unsaved = panel().querySelector('.compare-view__unsaved') !== null;
  await settle();
  const p0 = performance.now();
  JSON.parse(pasted);
  const parseMs = performance.now() - p0;
  return { ms: done - t0, shownMs: treeAt - t0, parseMs, unsaved, parseInClickMs, stringifyMs, setItemMs };`;

const CLEAR = `
  panel().querySelector('.compare-view__clear').click();
  await settle();
  if (!panel().querySelector('textarea')) throw new Error('the slot did not empty');`;

async function main() {
  const { text, hits } = searchReply(MB * 1024 * 1024);
  await withBenchApp(async ({ browser }) => {
    await browser.$('a[data-tab="compare"]').click();
    await waitFor('the compare view', async () => (await browser.execute(`return document.querySelector('.compare-view__panel[data-side="left"]') !== null`)) as boolean, 30000, 250);
    await browser.execute(`window.__ztPasteText = arguments[0];`, text);
    const ms: number[] = [];
    const shown: number[] = [];
    const parse: number[] = [];
    let unsaved = false;
    const pieces: { parseInClickMs: number; stringifyMs: number; setItemMs: number }[] = [];
    for (let round = 0; round <= RUNS; round++) {
      await inPage(browser, PASTE);
      const r = await inPage<{ ms: number; shownMs: number; parseMs: number; unsaved: boolean; parseInClickMs: number; stringifyMs: number; setItemMs: number }>(browser, SET_SAMPLE);
      await inPage(browser, CLEAR);
      process.stderr.write(`  ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: Set as A → two frames after the tree ${fmt(r.ms)} ms (tree in the page after ${fmt(r.shownMs)} ms), JSON.parse ${fmt(r.parseMs, 1)} ms${r.unsaved ? ', not kept by storage' : ''}; within the click: parsing ${fmt(r.parseInClickMs)} ms, stringifying ${fmt(r.stringifyMs)} ms, storage's setItem ${fmt(r.setItemMs)} ms\n`);
      pieces.push(r);
      unsaved = r.unsaved;
      if (round === 0) continue;
      ms.push(r.ms);
      shown.push(r.shownMs);
      parse.push(r.parseMs);
    }
    console.log(`compare slot A, a ${fmt(text.length / 1024 / 1024, 1)} MB reply of ${hits} hits pasted, median of ${RUNS}${unsaved ? ' (storage refused to keep it, as the panel says)' : ''}:`);
    console.log(`  Set as A → two frames after the tree ${fmt(median(ms))} ms, JSON.parse ${fmt(median(parse), 1)} ms: ${ratio(median(ms), median(parse))} (per round ${pairedRatio(ms, parse)}); target ≤ 10×`);
    const counted = pieces.slice(1);
    console.log(`  of which click → tree in the page ${fmt(median(shown))} ms: parsing ${fmt(median(counted.map((p) => p.parseInClickMs)))} ms, the storage write's stringify ${fmt(median(counted.map((p) => p.stringifyMs)))} ms and setItem ${fmt(median(counted.map((p) => p.setItemMs)))} ms, the rest the view (markup built and put in)`);
    console.log(`  tree in the page → two frames after it ${fmt(median(ms) - median(shown))} ms (style, layout, paint)`);
  });
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? (e.stack ?? e.message) : e);
    process.exit(1);
  },
);
