// The constructor's index picker in the running application with a large catalog: a loopback
// server answers `_alias` like a cluster of `--indexes` indexes (default 10 000; a few aliases, most
// indexes without one). In one run and in turn: the index field focused → the list painted, the
// field emptied → the whole list painted (and the frame after it), a keystroke typed right after the list opened, and keystrokes typed once
// it has settled, each from the edit to the painted frame; against an idle frame measured the
// same way. Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/index-picker.ts [--indexes 10000] [--runs 9] [--trace]
// --trace lists the page's longest callbacks between emptying the field and the frame after the list.
import { CALLBACK_TRACE, flag, fmt, median, numberOption, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';
import { startHttpServer, waitFor, type Browser } from '../../e2e/lib/index.js';

const INDEXES = Math.round(numberOption('--indexes', 10000));
const RUNS = Math.round(numberOption('--runs', 9));
const FRAME_MS = 1000 / 60;
const CHOSEN = 'logs-app-00000';
const TRACE = flag('--trace');

/** `_alias` of a cluster whose every tenth index has an alias of its own and every hundredth a shared one. */
function aliasReply(count: number): string {
  const reply: Record<string, { aliases: Record<string, object> }> = {};
  for (let i = 0; i < count; i++) {
    const aliases: Record<string, object> = {};
    if (i % 10 === 0) aliases[`view-${i}`] = {};
    if (i % 100 === 0) aliases['recent'] = {};
    reply[`logs-${['app', 'web', 'db', 'audit'][i % 4]}-${String(i).padStart(5, '0')}`] = { aliases };
  }
  return JSON.stringify(reply);
}

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(200); await painted(); };
  ${CALLBACK_TRACE}
  const field = () => document.getElementById('index-input');
  const listShown = () => document.querySelector('[data-testid="index-list"]') !== null;
  const picksDrawn = () => document.querySelectorAll('[data-testid="index-list"] .index-suggestions__pick').length;
  const type = async (text) => {
    const t0 = performance.now();
    document.execCommand('insertText', false, text);
    return (await painted()) - t0;
  };`;

const inPage = <T>(browser: Browser, body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 300000, 100);

// The field holds a chosen index, so the list is closed. Focus (as a click into the field gives
// it: the same handlers run) opens the list of what matches that name; emptying the field (the
// text is selected on focus, one Delete) lists the whole catalog; one key typed at once, while
// the page may still be busy with that list, then three more once it has settled.
const ROUND = `
  const [chosen, trace] = args;
  field().focus();
  document.execCommand('insertText', false, chosen);
  field().blur();
  await settle();
  if (listShown()) throw new Error('the list is still open with an index chosen');
  let t0 = performance.now();
  field().focus();
  const focusMs = (await painted()) - t0;
  if (!listShown()) throw new Error('the list did not open on focus');
  await settle();
  const stopTrace = trace ? traceCallbacks() : null;
  t0 = performance.now();
  document.execCommand('delete');
  const emptiedShown = await painted();
  const emptiedNext = await painted();
  const callbacks = stopTrace ? stopTrace().slice(0, 6) : [];
  const drawn = picksDrawn();
  const firstKey = await type('d');
  await settle();
  const keys = [];
  for (const key of ['b', '-', '0']) { keys.push(await type(key)); await settle(); }
  const matching = picksDrawn();
  field().select();
  document.execCommand('delete');
  field().blur();
  await settle();
  return { callbacks, focusMs, emptiedMs: emptiedShown - t0, emptiedTwoMs: emptiedNext - t0, drawn, firstKey, keys, matching };`;

const IDLE_FRAME = `
  await settle();
  const t0 = performance.now();
  return (await painted()) - t0;`;

// The engine's cost of painting the whole window once: the page's background changed, to the
// frame that shows it and the frame after (restored afterwards).
const WHOLE_REPAINT = `
  await settle();
  const before = document.body.style.background;
  const t0 = performance.now();
  document.body.style.background = 'rgb(1, 2, 3)';
  const shown = await painted();
  const next = await painted();
  document.body.style.background = before;
  await settle();
  return [shown - t0, next - t0];`;

async function main() {
  const aliases = aliasReply(INDEXES);
  const server = await startHttpServer((req, res) => {
    const path = req.url ?? '/';
    const send = (status: number, text: string) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(text);
    };
    if (path === '/') return send(200, JSON.stringify({ cluster_name: 'bench', version: { number: '2.19.6', distribution: 'opensearch' } }));
    if (path.startsWith('/_alias')) return send(200, aliases);
    return send(404, JSON.stringify({ error: { type: 'resource_not_found_exception' }, status: 404 }));
  });
  try {
    await withBenchApp(async ({ browser }) => {
      await browser.execute(
        `const f = document.querySelector('[data-testid="host-input"]'); f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));`,
        server.url,
      );
      await browser.$('[data-testid="connect-button"]').click();
      await waitFor('the index list', async () => (await browser.execute(`return document.querySelector('[data-testid="index-list"]') !== null`)) as boolean, 60000, 250);
      await inPage(browser, 'await settle();');

      const focus: number[] = [];
      const emptied: number[] = [];
      const emptiedTwo: number[] = [];
      const firstKey: number[] = [];
      const keys: number[] = [];
      const idle: number[] = [];
      const repaint: number[] = [];
      const repaintNext: number[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const r = await inPage<{ callbacks: { key: string; calls: number; ms: number }[]; focusMs: number; emptiedMs: number; emptiedTwoMs: number; drawn: number; firstKey: number; keys: number[]; matching: number }>(browser, ROUND, CHOSEN, TRACE);
        for (const c of r.callbacks) process.stderr.write(`      emptied: ${fmt(c.ms, 1)} ms in ${c.calls} calls: ${c.key}\n`);
        const frame = await inPage<number>(browser, IDLE_FRAME);
        const [whole, wholeNext] = await inPage<number[]>(browser, WHOLE_REPAINT);
        process.stderr.write(`  ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: focus → painted ${fmt(r.focusMs, 1)} ms, emptied → whole list painted ${fmt(r.emptiedMs, 1)} ms (next frame ${fmt(r.emptiedTwoMs, 1)} ms, ${r.drawn} names drawn), first key ${fmt(r.firstKey, 1)} ms, settled keys ${r.keys.map((k) => fmt(k, 1)).join(' ')} ms (${r.matching} names drawn), idle frame ${fmt(frame, 1)} ms, whole window repainted ${fmt(whole, 1)} ms (next frame ${fmt(wholeNext, 1)} ms)\n`);
        if (round === 0) continue;
        focus.push(r.focusMs);
        emptied.push(r.emptiedMs);
        emptiedTwo.push(r.emptiedTwoMs);
        firstKey.push(r.firstKey);
        keys.push(...r.keys);
        idle.push(frame);
        repaint.push(whole);
        repaintNext.push(wholeNext);
      }
      console.log(`index picker, ${INDEXES} indexes (_alias ${fmt(aliases.length / 1024 / 1024, 2)} MB), median of ${RUNS} rounds; an idle frame ${fmt(median(idle), 1)} ms`);
      console.log(`  the engine repainting the whole window: ${fmt(median(repaint), 1)} ms, to the frame after ${fmt(median(repaintNext), 1)} ms`);
      console.log(`  focus → list painted ${fmt(median(focus), 1)} ms (target ≤ 100 ms)`);
      console.log(`  field emptied → whole list painted ${fmt(median(emptied), 1)} ms, to the frame after ${fmt(median(emptiedTwo), 1)} ms (target ≤ 100 ms)`);
      console.log(`  keystroke right after the list opened → painted ${fmt(median(firstKey), 1)} ms = ${ratio(median(firstKey), FRAME_MS)} of a frame`);
      console.log(`  keystroke once settled → painted ${fmt(median(keys), 1)} ms = ${ratio(median(keys), FRAME_MS)} of a frame, ${ratio(median(keys), median(idle))} of an idle frame (target ≤ 2 frames)`);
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
