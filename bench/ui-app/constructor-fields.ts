// Typing cost of the constructor with a large field list: an alias over 25 indexes whose mappings
// hold 5000 leaf fields together (object and nested fields, names partly shared between indexes),
// served by a loopback server. In the running application, for the filter row's field input and
// the field picker's input: opening the hint list (focus or click → frame painted) and each
// keystroke (input event → frame painted), against an idle frame measured in turn.
// Prints times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/constructor-fields.ts [--runs N] [--css 'extra style rules']
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { addStyle, fmt, median, numberOption, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';

const RUNS = Math.round(numberOption('--runs', 5));
// Extra style rules put into the page before measuring, to try a change without a rebuild.
const EXTRA_CSS = textOption('--css');
const INDEXES = 25;
const FRAME_MS = 1000 / 60;

/** 200 leaves per index: 100 names every index has, 100 of its own, in objects and nested fields. */
function mappings(): Record<string, unknown> {
  const reply: Record<string, unknown> = {};
  for (let i = 0; i < INDEXES; i++) {
    const properties: Record<string, unknown> = {};
    for (let g = 0; g < 10; g++) {
      const shared: Record<string, unknown> = {};
      const own: Record<string, unknown> = {};
      for (let f = 0; f < 10; f++) {
        shared[`field_${f}`] = { type: f % 4 === 0 ? 'boolean' : 'keyword' };
        own[`value_${f}`] = { type: f % 3 === 0 ? 'long' : 'text', fields: { raw: { type: 'keyword' } } };
      }
      properties[`group_${g}`] = g % 2 === 0 ? { properties: shared } : { type: 'nested', properties: shared };
      properties[`index_${i}_part_${g}`] = { properties: { inner: { type: 'nested', properties: own } } };
    }
    reply[`logs-${String(i).padStart(2, '0')}`] = { mappings: { properties } };
  }
  return reply;
}

function startPeer(): Promise<{ url: string; close: () => void; fields: number }> {
  const mapping = mappings();
  const mappingText = JSON.stringify(mapping);
  const catalog = JSON.stringify(Object.fromEntries(Object.keys(mapping).map((name) => [name, { aliases: { logs: {} } }])));
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'application/json' });
    if (req.url === '/') return res.end(JSON.stringify({ cluster_name: 'bench', version: { number: '2.19.6', distribution: 'opensearch' } }));
    if (req.url === '/_alias') return res.end(catalog);
    if (req.url === '/logs/_mapping') return res.end(mappingText);
    res.end(JSON.stringify({ hits: { total: { value: 0 }, hits: [] } }));
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({ url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, close: () => server.close(), fields: INDEXES * 200 }),
    ),
  );
}

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(150); await painted(); };
  const idle = async () => { await settle(); const started = performance.now(); return (await painted()) - started; };
  const type = async (input, text) => {
    const times = [];
    for (const ch of text) {
      await settle();
      const started = performance.now();
      input.value += ch;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      times.push((await painted()) - started);
    }
    return times;
  };
  const clear = async (input) => { input.value = ''; input.dispatchEvent(new Event('input', { bubbles: true })); await settle(); };`;

// The filter row's field input: focus opens its hint list, then keystrokes narrow it.
const ROW_FIELD = `
  const input = document.querySelector('.filter-row__field input');
  await clear(input);
  input.blur();
  document.body.click();
  await settle();
  const idleMs = await idle();
  let started = performance.now();
  input.focus();
  const openMs = (await painted()) - started;
  const hints = document.querySelectorAll('.filter-row .field-hints__item').length;
  const keys = await type(input, 'index_1');
  const narrowed = document.querySelectorAll('.filter-row .field-hints__item').length;
  return { idleMs, openMs, keys, hints, narrowed };`;

// The field picker: "All"/"Add field" opens the input with every field as a hint, then keystrokes.
const PICKER_FIELD = `
  document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
  await settle();
  const idleMs = await idle();
  const opener = document.querySelector('.source-fields__all, .source-fields__add');
  let started = performance.now();
  opener.click();
  const openMs = (await painted()) - started;
  const hints = document.querySelectorAll('.source-fields .field-hints__item').length;
  const input = document.querySelector('.source-fields__input input');
  const keys = await type(input, 'group_3.f');
  const narrowed = document.querySelectorAll('.source-fields .field-hints__item').length;
  return { idleMs, openMs, keys, hints, narrowed };`;

interface Sample {
  idleMs: number;
  openMs: number;
  keys: number[];
  hints: number;
  narrowed: number;
}

function report(name: string, samples: Sample[]) {
  const keys = samples.flatMap((s) => s.keys);
  const idle = median(samples.map((s) => s.idleMs));
  const over = keys.filter((k) => k > FRAME_MS).length;
  console.log(`  ${name}: ${samples[0].hints} hints on opening, ${samples[0].narrowed} after typing`);
  console.log(`    open → painted       ${fmt(median(samples.map((s) => s.openMs)), 1)} ms (idle frame ${fmt(idle, 1)} ms)`);
  console.log(`    keystroke → painted  median ${fmt(median(keys), 1)} ms, max ${fmt(Math.max(...keys), 1)} ms; ${over} of ${keys.length} over one frame (${fmt(FRAME_MS, 1)} ms); median / idle frame ${(median(keys) / idle).toFixed(2)}×`);
}

async function main() {
  const peer = await startPeer();
  try {
    await withBenchApp(async ({ browser }) => {
      await browser.execute(`
        const input = document.querySelector('[data-testid="host-input"]');
        input.value = arguments[0];
        input.dispatchEvent(new Event('input', { bubbles: true }));`, peer.url);
      await browser.$('[data-testid="connect-button"]').click();
      await browser.$('.index-suggestions__pick[data-name="logs"]').waitForExist({ timeout: 20000 });
      await browser.$('.index-suggestions__pick[data-name="logs"]').click();
      await browser.$('.query-filters__add').waitForExist({ timeout: 10000 });
      await browser.$('#filters-container[data-mapping-for="logs"]').waitForExist({ timeout: 30000 });
      await browser.$('.query-filters__add').click();
      await addStyle(browser, EXTRA_CSS);
      const inPage = <T>(body: string) => runInPage<T>(browser, PAGE_HELPERS, body, [], 120000, 100);
      const row: Sample[] = [];
      const picker: Sample[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const r = await inPage<Sample>(ROW_FIELD);
        const p = await inPage<Sample>(PICKER_FIELD);
        process.stderr.write(`  ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: row open ${fmt(r.openMs)} ms, keys ${r.keys.map((k) => fmt(k)).join('/')}; picker open ${fmt(p.openMs)} ms, keys ${p.keys.map((k) => fmt(k)).join('/')}\n`);
        if (round === 0) continue;
        row.push(r);
        picker.push(p);
      }
      console.log(`constructor with ${peer.fields} mapped leaf fields over ${INDEXES} indexes behind one alias (median of ${RUNS}):`);
      report('filter row field input', row);
      report('field picker input', picker);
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
