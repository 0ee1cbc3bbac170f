// The constructor's search round trip in the running application: Search pressed → results
// painted, for 10 and 1000 hits, shown as cards and as a table, against curl sending the same
// request in the same run. The peer is a loopback server answering like a cluster (the reply is
// made once per size, so the cluster's own time is not part of either side). Also, in the same
// page, the pieces: the body built, the same request through the interface's HTTP transport
// alone (bridge and decoding), and JSON parsing of the reply; what is left is rendering.
// Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/constructor-search.ts [--runs N] [--hits N] [--trace] [--css 'extra style rules']
// --hits measures one reply size instead of 10 and 1000; --css adds style rules before measuring.
// --trace prints, per sample, the frame times and the page's callbacks that took longest.
import { execFile } from 'node:child_process';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { CALLBACK_TRACE, addStyle, flag, fmt, injectUiModule, median, numberOption, pairedRatio, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { type Browser } from '../../e2e/lib/index.js';
import { CARD_BLOCK_SIZE, CARD_NEAR_MARGIN_PX } from '../../ui/results/cardBlocks.js';

const RUNS = Math.round(numberOption('--runs', 7));
const ONLY_SIZE = textOption('--hits');
const SIZES = ONLY_SIZE ? [Math.round(numberOption('--hits', 10))] : [10, 1000];
const CSS = textOption('--css');
const TRACE = flag('--trace');
const VIEWS = ['hits', 'table'] as const;

function searchReply(hits: number): string {
  const list = Array.from({ length: hits }, (_, i) => ({
    _index: 'bench',
    _id: `doc-${i}`,
    _score: 1 + (i % 10) / 10,
    _source: {
      name: `Product ${i}`,
      description: `A plain item, number ${i}, with a "quoted" word`,
      price: i * 1.25,
      stock: i % 23,
      in_stock: i % 23 !== 0,
      created: new Date(Date.UTC(2024, 0, 1) + i * 3600000).toISOString(),
      tags: ['a', 'b', String(i % 7)],
      address: { city: ['Lisboa', 'Zürich', 'Osaka'][i % 3], zip: String(10000 + i) },
      variants: [
        { color: 'red', size: 'M' },
        { color: 'blue', size: 'L' },
      ],
    },
  }));
  return JSON.stringify({ took: 2, timed_out: false, hits: { total: { value: 5000, relation: 'eq' }, max_score: 2, hits: list } });
}

const MAPPING = {
  bench: {
    mappings: {
      properties: {
        name: { type: 'text' },
        price: { type: 'double' },
        in_stock: { type: 'boolean' },
        variants: { type: 'nested', properties: { color: { type: 'keyword' }, size: { type: 'keyword' } } },
      },
    },
  },
};

function startPeer(): Promise<{ url: string; close: () => void }> {
  const replies = new Map(SIZES.map((n) => [n, searchReply(n)]));
  const server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const send = (text: string) => {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(text);
      };
      if (req.url === '/') return send(JSON.stringify({ cluster_name: 'bench', version: { number: '2.19.6', distribution: 'opensearch' } }));
      if (req.url === '/_alias') return send(JSON.stringify({ bench: { aliases: {} } }));
      if (req.url === '/bench/_mapping') return send(JSON.stringify(MAPPING));
      const size = Number(JSON.parse(Buffer.concat(chunks).toString('utf8') || '{}').size);
      send(replies.get(size) ?? searchReply(size));
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, close: () => server.close() })),
  );
}

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(200); await painted(); };
  ${CALLBACK_TRACE}`;

// Search pressed → two frames after the last card or row of the reply appeared. They come in
// over several frames: the cards in blocks once a block comes near the view (the blocks further
// down wait for a scroll), a long table's rows near its scrolled box. The sample waits until no
// block near the view is left undrawn and three frames in a row add nothing, then checks that
// what is shown starts at the first hit and that every other hit waits in a block beyond that.
const ROUND_TRIP = `
  const [view, size, trace] = args;
  const button = document.getElementById('btn-search');
  await settle();
  let seenBusy = false;
  const titled = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (button.disabled) seenBusy = true;
      if (seenBusy && !button.disabled && document.querySelector('.results-viewer__title')) {
        observer.disconnect();
        resolve(performance.now());
      }
    });
    observer.observe(document.getElementById('queryForm'), { subtree: true, childList: true, attributes: true, characterData: true });
  });
  const shownNow = () => view === 'table'
    ? document.querySelectorAll('.hits-table tbody tr[data-row]').length
    : document.querySelectorAll('.hits-grid__card').length;
  const placeholders = () => [...document.querySelectorAll('.hits-grid__placeholder')];
  const nearView = (el) => el.getBoundingClientRect().top < innerHeight + ${CARD_NEAR_MARGIN_PX};
  // Where the time goes: the reply handed over by the transport (already parsed), the first card
  // or row put into the page (script work up to there), and the frame that first shows it.
  const transport = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('connection').authenticatedHttp;
  const request = transport.request;
  let repliedAt = 0;
  transport.request = async (req) => {
    const response = await request.call(transport, req);
    repliedAt = performance.now();
    return response;
  };
  let insertedAt = 0;
  const inserted = new MutationObserver(() => {
    if (!insertedAt && repliedAt && shownNow() > 0) insertedAt = performance.now();
  });
  inserted.observe(document.getElementById('app'), { subtree: true, childList: true });
  const stopTrace = trace ? traceCallbacks() : null;
  const started = performance.now();
  button.click();
  const frames = [await titled];
  transport.request = request;
  let shown = shownNow();
  let lastChange = 0;
  while (frames.length - 1 - lastChange < 3 || (placeholders().some(nearView) && performance.now() - started < 30000)) {
    frames.push(await painted());
    const now = shownNow();
    if (now !== shown) {
      shown = now;
      lastChange = frames.length - 1;
    }
  }
  let problem = null;
  if (view === 'table') {
    const first = document.querySelector('.hits-table tbody tr[data-row] td.is-sticky-col')?.textContent.trim();
    if (first !== 'doc-0') problem = 'the table does not start at the first hit';
    else if (size <= 200 ? shown !== size : shown === 0 || shown >= size) problem = shown + ' of ' + size + ' rows drawn';
  } else {
    const waiting = placeholders();
    // A stand-in says how many cards it holds (builds before that held one block each).
    const held = waiting.reduce((sum, el) => sum + Number(el.dataset.cards ?? Math.min(${CARD_BLOCK_SIZE}, size - Number(el.dataset.block) * ${CARD_BLOCK_SIZE})), 0);
    if (document.querySelector('.hits-grid__card')?.dataset.resultPos !== '0') problem = 'the cards do not start at the first hit';
    else if (shown + held !== size) problem = shown + ' cards and ' + held + ' waiting in blocks, of ' + size + ' hits';
    else if (waiting.some(nearView)) problem = 'a block near the view is not drawn';
  }
  inserted.disconnect();
  const callbacks = stopTrace ? stopTrace().slice(0, 6) : [];
  const firstPaint = frames.slice(1).find((at) => at >= insertedAt) ?? frames[frames.length - 1];
  const parts = { reply: repliedAt - started, script: insertedAt - repliedAt, render: firstPaint - insertedAt, rest: frames[lastChange + 2] - firstPaint };
  return { ms: frames[lastChange + 2] - started, shown, problem, parts, callbacks, frames: frames.map((at) => Math.round(at - started)) };`;

// The same request through the interface's transport alone, then parsing its text, then the body.
const PIECES = `
  const [url, body] = args;
  const probe = window.__ztProbe;
  await settle();
  let started = performance.now();
  const reply = await probe.transport.request({ url, method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
  const transportMs = performance.now() - started;
  started = performance.now();
  JSON.parse(reply.rawText);
  const parseMs = performance.now() - started;
  const row = (field, value, nestedPath = '') => ({ ...probe.createDefaultFilterRow(), field, value, nestedPath });
  const query = { index: 'bench', size: 10, page: 1, sourceFields: [], parts: [row('name', 'x'), row('variants.color', 'red', 'variants'), row('in_stock', 'true')] };
  started = performance.now();
  for (let i = 0; i < 1000; i++) JSON.stringify(probe.buildSearchBody(query));
  const bodyMs = (performance.now() - started) / 1000;
  return { transportMs, parseMs, bodyMs, bytes: reply.rawText.length };`;

function curlOnce(url: string, body: string): Promise<{ wallMs: number; curlMs: number }> {
  const started = performance.now();
  return new Promise((resolve, reject) =>
    execFile('curl', ['-sS', '-o', '/dev/null', '-w', '%{time_total}', '-X', 'POST', url, '-H', 'Content-Type: application/json', '--data', body], (error, stdout) => {
      if (error) return reject(error);
      resolve({ wallMs: performance.now() - started, curlMs: Number(stdout) * 1000 });
    }),
  );
}

async function setSize(browser: Browser, size: number) {
  await browser.execute(`const i = document.getElementById('size-input'); i.value = arguments[0]; i.dispatchEvent(new Event('input', { bubbles: true }));`, String(size));
}

async function main() {
  const peer = await startPeer();
  try {
    await withBenchApp(async ({ browser }) => {
      await browser.execute(`
        const input = document.querySelector('[data-testid="host-input"]');
        input.value = arguments[0];
        input.dispatchEvent(new Event('input', { bubbles: true }));
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`, peer.url);
      await browser.$('[data-testid="connect-button"]').click();
      await browser.$('.index-suggestions__pick[data-name="bench"]').waitForExist({ timeout: 20000 });
      await browser.$('.index-suggestions__pick[data-name="bench"]').click();
      await browser.$('#btn-search').waitForExist({ timeout: 10000 });
      await injectUiModule(browser, '../bench/ui-app/constructorSearchProbe.ts', '__ztProbe');
      if (CSS) await addStyle(browser, CSS);
      const inPage = <T>(body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 120000, 100);

      for (const size of SIZES) {
        await setSize(browser, size);
        const url = `${peer.url}/bench/_search`;
        const body = JSON.stringify({ query: { match_all: {} }, size, from: 0 });
        const app: Record<string, number[]> = { hits: [], table: [] };
        const parts: Record<string, Record<string, number[]>> = { hits: {}, table: {} };
        const curl: number[] = [];
        const curlWall: number[] = [];
        const transport: number[] = [];
        const parse: number[] = [];
        const build: number[] = [];
        let bytes = 0;
        for (let round = 0; round <= RUNS; round++) {
          const line: string[] = [];
          for (const view of VIEWS) {
            // The view shown is the one last chosen; choosing it needs a reply on screen.
            await inPage(`document.querySelector('.results-viewer__view[data-view="${view}"]')?.click(); await settle();`);
            const r = await inPage<{ ms: number; shown: number; problem: string | null; parts: Record<string, number>; callbacks: { key: string; calls: number; ms: number }[]; frames: number[] }>(
              ROUND_TRIP,
              view,
              size,
              TRACE,
            );
            if (TRACE) {
              process.stderr.write(`    ${size} hits as ${view}: frames at ${r.frames.join(' ')} ms after the click\n`);
              for (const c of r.callbacks) process.stderr.write(`      ${fmt(c.ms, 1)} ms in ${c.calls} calls: ${c.key}\n`);
            }
            if (r.problem !== null) throw new Error(`${size} hits as ${view}: ${r.problem}`);
            line.push(`${view} ${fmt(r.ms)} ms (${r.shown} shown; ${Object.entries(r.parts).map(([k, v]) => `${k} ${fmt(v)}`).join(', ')})`);
            if (round > 0) {
              app[view].push(r.ms);
              for (const [k, v] of Object.entries(r.parts)) (parts[view][k] ??= []).push(v);
            }
          }
          const c = await curlOnce(url, body);
          const p = await inPage<{ transportMs: number; parseMs: number; bodyMs: number; bytes: number }>(PIECES, url, body);
          bytes = p.bytes;
          process.stderr.write(`  ${size} hits ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: ${line.join(', ')}, curl ${fmt(c.curlMs, 1)} ms (with start ${fmt(c.wallMs, 1)} ms), transport ${fmt(p.transportMs, 1)} ms, parse ${fmt(p.parseMs, 1)} ms\n`);
          if (round === 0) continue;
          curl.push(c.curlMs);
          curlWall.push(c.wallMs);
          transport.push(p.transportMs);
          parse.push(p.parseMs);
          build.push(p.bodyMs);
        }
        console.log(`constructor search, ${size} hits (${fmt(bytes / 1024)} KiB reply), median of ${RUNS}:`);
        for (const view of VIEWS) {
          console.log(`  Search → ${view === 'hits' ? 'cards' : 'table'} painted   ${fmt(median(app[view]), 1)} ms   vs curl ${ratio(median(app[view]), median(curl))} (per round ${pairedRatio(app[view], curl)}), vs curl with its start ${ratio(median(app[view]), median(curlWall))}`);
        }
        console.log(`  curl time_total ${fmt(median(curl), 1)} ms, curl started and ended ${fmt(median(curlWall), 1)} ms`);
        console.log(`  pieces: body built ${fmt(median(build) * 1000, 1)} µs, transport with decoding and parsing ${fmt(median(transport), 1)} ms (of which JSON.parse ${fmt(median(parse), 1)} ms)`);
        for (const view of VIEWS) {
          const p = parts[view];
          console.log(
            `  where the time goes for ${view === 'hits' ? 'cards' : 'table'} (medians): click → reply handed over ${fmt(median(p.reply), 1)} ms, → first ${view === 'hits' ? 'card' : 'row'} in the page ${fmt(median(p.script), 1)} ms, → painted ${fmt(median(p.render), 1)} ms, → two frames after the last ${fmt(median(p.rest), 1)} ms`,
          );
        }
      }
    });
  } finally {
    peer.close();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? e.stack ?? e.message : e);
    process.exit(1);
  },
);
