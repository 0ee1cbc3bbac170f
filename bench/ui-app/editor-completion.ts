// Completion of field names in the direct query's body with 100 000 mapped fields, in the running
// application: a loopback server answers like a cluster whose one index maps `--fields` fields
// (default 100 000, in groups of 1000 under objects, plus five fields that sort last). Each round
// types one key where a field name goes (the engine's own text insertion), in turn a key most
// names start with (the list fills at once) and one only the last few start with (every name is
// read), until the list shows the expected first option and its frame is painted. The page work
// of one such keystroke is its task, the editor's timer and frame callbacks up to the list, and
// the style and layout of the frame that shows it (the editor waits for typing to pause before it
// asks, so the time to the list is printed apart). Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/editor-completion.ts [--fields 100000] [--runs 9] [--profile]
// --profile adds where the page work goes, per part of the editor.
import { flag, fmt, median, numberOption, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';
import { EDITOR_PROFILER } from './editor-profiler.js';
import { startHttpServer, waitFor, type Browser } from '../../e2e/lib/index.js';

const FIELDS = Math.round(numberOption('--fields', 100000));
const RUNS = Math.round(numberOption('--runs', 9));
const FRAME_MS = 1000 / 60;
const INDEX = 'bench-fields';
const LAST_FEW = 5;
const PROFILE = flag('--profile');

/** The `_mapping` reply: groups g0, g1, … of 1000 keyword fields each, and a few fields "zz_last_N". */
function mappingReply(count: number): string {
  const groups: Record<string, { properties: Record<string, { type: string }> }> = {};
  for (let i = 0; i < count - LAST_FEW; i++) {
    const group = `g${Math.floor(i / 1000)}`;
    (groups[group] ??= { properties: {} }).properties[`field_${i}`] = { type: i % 3 === 0 ? 'long' : 'keyword' };
  }
  const properties: Record<string, unknown> = { ...groups };
  for (let i = 0; i < LAST_FEW; i++) properties[`zz_last_${i}`] = { type: 'date' };
  return JSON.stringify({ [INDEX]: { mappings: { properties } } });
}

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
  const store = pinia._s.get('direct-query');
  const view = () => document.querySelector('[data-testid="direct-body"]').cmTile.root.view;
  const firstOption = () => document.querySelector('.cm-tooltip-autocomplete [role="option"] .cm-completionLabel')?.textContent ?? null;
  const optionCount = () => document.querySelectorAll('.cm-tooltip-autocomplete [role="option"]').length;`;

// The body holds {"query": {"term": {""}}} with the caret between the empty quotes: a field name
// goes there. One key typed; the page's timer and frame callbacks are timed (each with the promise
// jobs it queues) until the list shows `expected` first; then that frame's style and layout.
const KEYSTROKE = `
  const [key, expected, limitMs, profile] = args;
  const v = view();
  const text = '{"query": {"term": {""}}}';
  if (v.state.doc.toString() !== text) store.query.direct_query = text;
  await sleep(50);
  v.focus();
  v.dispatch({ selection: { anchor: text.indexOf('""') + 1 } });
  await sleep(400);
  const nativeRaf = window.requestAnimationFrame;
  const nativeTimeout = window.setTimeout;
  const tasks = [];
  const afterJobs = (t0) => {
    let p = Promise.resolve();
    for (let i = 0; i < 20; i++) p = p.then(() => {});
    p.then(() => tasks.push(performance.now() - t0));
  };
  window.setTimeout = (fn, ms, ...a) => nativeTimeout.call(window, typeof fn !== 'function' ? fn : function (...b) {
    const t0 = performance.now();
    try { return fn.apply(this, b); } finally { afterJobs(t0); }
  }, ms, ...a);
  window.requestAnimationFrame = (fn) => nativeRaf.call(window, (time) => {
    const t0 = performance.now();
    try { return fn(time); } finally { tasks.push(performance.now() - t0); }
  });
  let result;
  const stopProfile = profile ? startProfile(v) : null;
  try {
    const started = performance.now();
    document.execCommand('insertText', false, key);
    for (let i = 0; i < 20; i++) await null;
    const keyMs = performance.now() - started;
    result = await new Promise((resolve, reject) => {
      const poll = () => nativeRaf.call(window, () => {
        if (firstOption() === expected) {
          const t0 = performance.now();
          document.documentElement.getBoundingClientRect();
          const layoutMs = performance.now() - t0;
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve({ keyMs, layoutMs, shownMs: performance.now() - started, options: optionCount() });
          channel.port2.postMessage(0);
        } else if (performance.now() - started > limitMs) reject(new Error('the list did not show ' + expected + ' first; it shows ' + firstOption()));
        else poll();
      });
      poll();
    });
  } finally {
    window.setTimeout = nativeTimeout;
    window.requestAnimationFrame = nativeRaf;
  }
  const parts = stopProfile ? stopProfile() : null;
  const callbacksMs = tasks.reduce((a, b) => a + b, 0);
  const longestMs = Math.max(result.keyMs, ...tasks);
  v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: text } });
  document.activeElement?.blur();
  await sleep(300);
  return { ...result, parts, callbacksMs, longestMs, workMs: result.keyMs + callbacksMs + result.layoutMs };`;

interface Keystroke {
  keyMs: number;
  layoutMs: number;
  shownMs: number;
  options: number;
  callbacksMs: number;
  longestMs: number;
  workMs: number;
  parts: Record<string, number> | null;
}

const inPage = <T>(browser: Browser, body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS + EDITOR_PROFILER, body, values, 300000, 100);

async function main() {
  const mapping = mappingReply(FIELDS);
  const server = await startHttpServer((req, res) => {
    const path = (req.url ?? '/').split('?')[0];
    const send = (status: number, text: string) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(text);
    };
    if (path === '/') return send(200, JSON.stringify({ cluster_name: 'bench', version: { number: '2.19.6', distribution: 'opensearch' } }));
    if (path === '/_alias') return send(200, JSON.stringify({ [INDEX]: { aliases: {} } }));
    if (path === `/${INDEX}/_mapping`) return send(200, mapping);
    return send(404, JSON.stringify({ error: { type: 'resource_not_found_exception' }, status: 404 }));
  });
  try {
    await withBenchApp(async ({ browser }) => {
      await browser.execute(
        `const f = document.querySelector('[data-testid="host-input"]'); f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));`,
        server.url,
      );
      await browser.$('[data-testid="connect-button"]').click();
      await waitFor('connected', async () => /OpenSearch/.test(String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent ?? ''`))), 60000, 250);
      await browser.execute(`location.hash = '#/direct';`);
      await browser.$('[data-testid="direct-request"] button[data-tab="editor"]').waitForExist({ timeout: 20000 });
      await browser.$('[data-testid="direct-request"] button[data-tab="editor"]').click();
      await browser.$('[data-testid="direct-body"]').waitForExist({ timeout: 20000 });
      await inPage(browser, `store.query.direct_url = '${INDEX}/_search'; store.query.direct_query_type = 'POST';`);

      const cases: [string, string, string][] = [
        ['a key most names start with', 'g', 'g0.field_0'],
        ['a key only the last names start with', 'z', 'zz_last_0'],
      ];
      // Warm-up: the mapping is read when the body is first focused (once per index and session).
      const warm = await inPage<Keystroke>(browser, KEYSTROKE, 'g', 'g0.field_0', 60000);
      process.stderr.write(`  warm-up (mapping of ${FIELDS} fields read): list after ${fmt(warm.shownMs, 0)} ms\n`);
      const results = new Map<string, Keystroke[]>(cases.map(([name]) => [name, []]));
      for (let round = 0; round < RUNS; round++) {
        for (const [name, key, expected] of cases) {
          const r = await inPage<Keystroke>(browser, KEYSTROKE, key, expected, 10000, PROFILE);
          results.get(name)!.push(r);
          process.stderr.write(`  round ${round + 1}/${RUNS}, ${name}: page work ${fmt(r.workMs, 1)} ms (keystroke ${fmt(r.keyMs, 1)}, callbacks ${fmt(r.callbacksMs, 1)}, layout ${fmt(r.layoutMs, 1)}; longest ${fmt(r.longestMs, 1)}), list shown after ${fmt(r.shownMs, 0)} ms, ${r.options} options drawn\n`);
        }
      }
      console.log(`body completion with ${FIELDS} mapped fields (_mapping ${fmt(mapping.length / 1024 / 1024, 2)} MB), median of ${RUNS} keystrokes each (one frame is ${fmt(FRAME_MS, 1)} ms):`);
      for (const [name, key] of cases) {
        const list = results.get(name)!;
        const work = median(list.map((r) => r.workMs));
        console.log(
          `  "${key}", ${name}: page work ${fmt(work, 1)} ms = ${ratio(work, FRAME_MS)} of a frame (keystroke ${fmt(median(list.map((r) => r.keyMs)), 1)}, the editor's callbacks up to the list ${fmt(median(list.map((r) => r.callbacksMs)), 1)}, layout ${fmt(median(list.map((r) => r.layoutMs)), 1)}; longest single task ${fmt(median(list.map((r) => r.longestMs)), 1)}); list painted ${fmt(median(list.map((r) => r.shownMs)), 0)} ms after the key (the editor waits for a pause in typing first)`,
        );
        if (PROFILE) {
          const parts = new Map<string, number[]>();
          for (const r of list) for (const [part, ms] of Object.entries(r.parts ?? {})) parts.set(part, [...(parts.get(part) ?? []), ms]);
          for (const [part, times] of [...parts].sort((a, b) => median(b[1]) - median(a[1])).slice(0, 10)) console.log(`    ${fmt(median(times), 2).padStart(7)}  ${part}`);
        }
      }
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
