// Interface benchmarks: each measurement is printed as a time and a ratio to a reference
// computed in the same process. Nothing here passes or fails.
import { renderJsonTreeMarkup } from '../../ui/results/jsonTreeMarkup';
import {
  buildTableRows,
  columnsFromHits,
  formatCellValue,
  formatGridText,
  sourceOf,
  valueAtPath,
} from '../../ui/results/resultsTable';
import { comparePair, compareDocuments, computeCompareView, leafValues, viewOfPair } from '../../ui/compare/jsonCompare';
import { Window } from 'happy-dom';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

// A full collection before every sample, so that the garbage left by one measurement is not
// collected inside the next one (the tree markup of the big reply leaves hundreds of megabytes).
setFlagsFromString('--expose-gc');
const collectGarbage = runInNewContext('gc') as () => void;

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function time(fn: () => unknown, runs = 7): number {
  fn(); // warm up
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    collectGarbage();
    const start = performance.now();
    fn();
    samples.push(performance.now() - start);
  }
  return median(samples);
}

function report(name: string, ms: number, refName: string, refMs: number, ratio = ms / refMs) {
  console.log(`${name.padEnd(44)} ${ms.toFixed(1).padStart(8)} ms   ${refName.padEnd(36)} ${refMs.toFixed(1).padStart(8)} ms   ratio ${ratio.toFixed(2)}`);
}

/**
 * Times `fn` and `ref` in alternation, so that both see the same load on a shared machine, and
 * gives the median of each and the median of the ratios of neighbouring samples.
 */
function timeAgainst(fn: () => unknown, ref: () => unknown, runs: number): { ms: number; refMs: number; ratio: number } {
  fn(); // warm up
  ref();
  const own: number[] = [];
  const refs: number[] = [];
  const ratios: number[] = [];
  for (let i = 0; i < runs; i++) {
    collectGarbage();
    let start = performance.now();
    fn();
    own.push(performance.now() - start);
    collectGarbage();
    start = performance.now();
    ref();
    refs.push(performance.now() - start);
    ratios.push(own[i] / refs[i]);
  }
  return { ms: median(own), refMs: median(refs), ratio: median(ratios) };
}

let seed = 42;
function random(): number {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed / 0x7fffffff;
}
const words = ['alpha', 'beta', 'gamma', 'delta', 'red <b>', 'green & blue', 'quote "q"', 'ümlaut', 'line\nbreak'];
const word = () => words[Math.floor(random() * words.length)];

function makeSource(i: number, leafCount: number): Record<string, unknown> {
  const src: Record<string, unknown> = {};
  for (let k = 0; k < leafCount; k++) {
    const group = `g${k % 5}`;
    const bucket = (src[group] ??= {}) as Record<string, unknown>;
    const kind = k % 4;
    bucket[`f${k}`] = kind === 0 ? i * k + random() : kind === 1 ? `${word()} ${i}` : kind === 2 ? [word(), word()] : k % 8 === 3;
  }
  return src;
}

function makeReply(targetBytes: number) {
  const hits: unknown[] = [];
  const reply = { took: 5, timed_out: false, hits: { total: { value: 0, relation: 'eq' }, max_score: 1, hits } };
  let size = 0;
  for (let i = 0; size < targetBytes; i++) {
    const hit = { _index: 'bench', _id: `id-${i}`, _score: random(), _source: makeSource(i, 40) };
    hits.push(hit);
    size += JSON.stringify(hit).length;
  }
  reply.hits.total.value = hits.length;
  return reply;
}

/**
 * Reads one character from the middle of a text. A text built by joining with "+" is a chain of
 * links that the engine copies into one block on first reading; the display reads the markup
 * anyway, so that copy belongs to the time of whoever built the text.
 */
function readText(text: string): string {
  text.charCodeAt(text.length >> 1);
  return text;
}

// 1. Tree markup of a 10 MB reply: building the markup text only. Inserting it into a page is
// measured on its own below; the reference inserts nothing either.
{
  const reply = makeReply(10 * 1024 * 1024);
  const compact = JSON.stringify(reply).length;
  const { ms, refMs, ratio } = timeAgainst(
    () => readText(renderJsonTreeMarkup(reply)),
    () => readText(JSON.stringify(reply, null, 2)),
    9,
  );
  console.log(`reply: ${(compact / 1048576).toFixed(1)} MB compact JSON, ${reply.hits.hits.length} hits`);
  report('tree markup of the whole reply', ms, 'JSON.stringify(value, null, 2)', refMs, ratio);
}

// 1b. Inserting tree markup into a document (innerHTML), reported next to building it. The
// document is happy-dom, whose parser is far slower than a browser's, so the reply is small and
// the figure only shows that insertion, not building, is what a user waits for.
{
  const reply = makeReply(64 * 1024);
  const { document } = new Window();
  const markup = renderJsonTreeMarkup(reply);
  const build = time(() => readText(renderJsonTreeMarkup(reply)), 5);
  const insert = time(() => {
    const host = document.createElement('div');
    host.innerHTML = markup;
    return host;
  }, 3);
  console.log(`small reply: ${(JSON.stringify(reply).length / 1024).toFixed(0)} KB compact JSON, markup ${(markup.length / 1024).toFixed(0)} KB`);
  report('innerHTML of its tree markup (happy-dom)', insert, 'building that markup', build);
}

// 2. Table of 1000 hits x 50 leaf columns.
{
  const hits = Array.from({ length: 1000 }, (_, i) => ({ _id: `id-${i}`, _score: random(), _source: makeSource(i, 50) }));
  const columns = columnsFromHits(hits);
  const rows = time(() => {
    const cols = columnsFromHits(hits);
    return hits.map((hit) => {
      const source = sourceOf(hit);
      return cols.map((c) => formatCellValue(valueAtPath(source, c)));
    });
  });
  const tableRows = time(() => buildTableRows(hits, columns));
  const text = time(() => formatGridText(hits, columns));
  console.log(`table: ${hits.length} hits, ${columns.length} columns`);
  report('table view rows (columns + cells)', rows, 'formatGridText', text);
  report('buildTableRows', tableRows, 'formatGridText', text);
}

// 3. Differences of two 2 MB documents.
{
  const a = makeReply(2 * 1024 * 1024);
  const b = JSON.parse(JSON.stringify(a)) as typeof a;
  const bh = b.hits.hits as { _source: Record<string, Record<string, unknown>> }[];
  for (let i = 0; i < bh.length; i += 7) {
    bh[i]._source.g1.f1 = 'changed';
    delete bh[i]._source.g2.f2;
    bh[i]._source.g3.extra = { x: [1, 2] };
  }
  const { ms, refMs, ratio } = timeAgainst(
    () => compareDocuments(a, b),
    () => {
      leafValues(a);
      leafValues(b);
    },
    9,
  );
  console.log(`documents: ${(JSON.stringify(a).length / 1048576).toFixed(1)} MB each`);
  report('differences (compareDocuments)', ms, 'leafValues of both', refMs, ratio);

  // One keystroke in the filter: the view of the pair compared once against comparing both
  // documents again for the new filter text (what every keystroke cost before).
  const slotOf = (data: unknown) => ({ id: 'x', host: 'h', alias: null, label: 'x', addedAt: 0, data });
  const left = slotOf(a);
  const right = slotOf(b);
  const pair = comparePair(left, right);
  const filters = ['c', 'ch', 'cha', 'chan', 'chang', 'change', 'changed'];
  let typed = 0;
  const keystroke = timeAgainst(
    () => viewOfPair(pair, 'diff', filters[typed++ % filters.length]),
    () => computeCompareView(left, right, 'diff', filters[typed % filters.length]),
    9,
  );
  report('filter keystroke (pair compared once)', keystroke.ms, 'comparing again per keystroke', keystroke.refMs, keystroke.ratio);
}
