// Importing an NDJSON file into a real cluster from the running application, against a reference
// client of ours in Node that reads the same file and sends the same `_bulk` requests (the same
// action lines, the same batches) with the engine's own fetch, one request at a time as the app
// does. In one run and in turn: the app's time from Start to the end shown, with the longest time
// its page's main thread was busy in one go, and the reference's time. Prints times and ratios;
// never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/import-in-app.ts [--docs 50000] [--runs 3] [--url http://127.0.0.1:9200]
import { createReadStream } from 'node:fs';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { TASK_WATCH, fmt, median, numberOption, pairedRatio, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { waitFor, type Browser } from '../../e2e/lib/index.js';

/** The app's batch limits (ui/transfer/importBatch.ts). */
const BATCH_DOCUMENTS = 1000;
const BATCH_BYTES = 5 * 1024 * 1024;

const DOCS = Math.round(numberOption('--docs', 50000));
const RUNS = Math.round(numberOption('--runs', 3));
const URL_BASE = (textOption('--url') || process.env.ZT_OPENSEARCH3_URL || process.env.ZT_OS_URL || '').replace(/\/+$/, '');

/** Whole hits as an export writes them, from a fixed seed. */
function hitsText(count: number): string {
  let seed = 11;
  const next = () => (seed = (seed * 48271) % 2147483647);
  const words = ['alpha', 'beta', 'gamma', 'delta', 'Zoë', '東京', 'comma, here', 'quote "q"'];
  const lines: string[] = [];
  for (let i = 0; i < count; i++) {
    const source = {
      n: next() % 1_000_000,
      price: (next() % 100_000) / 100,
      title: `${words[next() % words.length]} ${words[next() % words.length]} ${i}`,
      body: Array.from({ length: 12 }, () => words[next() % words.length]).join(' '),
      tags: [words[next() % 4], words[next() % 4]],
      nested: { a: { b: next() % 100, c: words[next() % words.length] } },
      when: new Date(1_600_000_000_000 + (next() % 100_000_000) * 1000).toISOString(),
    };
    lines.push(JSON.stringify({ _index: 'source', _id: `d${i}`, _score: 1, _source: source }));
  }
  return lines.join('\n') + '\n';
}

async function cluster(method: string, urlPath: string, body?: string): Promise<{ status: number; text: string }> {
  const response = await fetch(`${URL_BASE}/${urlPath}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/x-ndjson' },
    body,
    signal: AbortSignal.timeout(120000),
  });
  return { status: response.status, text: await response.text() };
}

async function countOf(index: string): Promise<number> {
  await cluster('POST', `${index}/_refresh`);
  return (JSON.parse((await cluster('GET', `${index}/_count`)).text) as { count: number }).count;
}

/**
 * The reference: reads the file line by line, writes each hit's action line and source (the
 * fixture was written by JSON.stringify, so its source prints back to the same text), closes a
 * batch where the app does, and sends each once the previous one is answered.
 */
async function referenceImport(file: string, index: string): Promise<number> {
  const t0 = performance.now();
  const head = await cluster('HEAD', index);
  if (head.status === 404) await cluster('PUT', index);
  let parts: string[] = [];
  let bytes = 0;
  let count = 0;
  const send = async () => {
    const reply = await cluster('POST', `${index}/_bulk?filter_path=errors,items.*.status,items.*.error`, parts.join(''));
    if (reply.status !== 200 || (JSON.parse(reply.text) as { errors: boolean }).errors) throw new Error(`reference bulk: ${reply.status} ${reply.text.slice(0, 300)}`);
    parts = [];
    bytes = 0;
    count = 0;
  };
  for await (const line of readline.createInterface({ input: createReadStream(file), crlfDelay: Infinity })) {
    if (line.trim() === '') continue;
    const hit = JSON.parse(line) as { _id: string; _source: unknown };
    const action = `{"index":{"_id":${JSON.stringify(hit._id)}}}\n`;
    const source = `${JSON.stringify(hit._source)}\n`;
    const size = Buffer.byteLength(action) + Buffer.byteLength(source);
    if (count > 0 && (bytes + size > BATCH_BYTES || count >= BATCH_DOCUMENTS)) await send();
    parts.push(action, source);
    bytes += size;
    count++;
  }
  if (count > 0) await send();
  return performance.now() - t0;
}

const PAGE_HELPERS = `${TASK_WATCH}
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));`;

// Start is clicked in the page; the sample ends when the dialog shows how the import ended.
const APP_SAMPLE = `
  const stop = watchTasks();
  const t0 = performance.now();
  document.querySelector('[data-testid="import-start"]').click();
  let outcome = null;
  while (!(outcome = document.querySelector('[data-testid="import-outcome"]'))) await sleep(20);
  const ms = performance.now() - t0;
  return { ms, longestTask: stop(), phase: outcome.getAttribute('data-phase'), text: outcome.textContent };`;

// The same watch over an idle page for a while: what this machine's load alone does to the gaps.
const IDLE_SAMPLE = `
  const stop = watchTasks();
  await sleep(args[0]);
  return stop();`;

async function openImport(browser: Browser, file: string, index: string): Promise<void> {
  await browser.$('[data-testid="import-open"]').click();
  await browser.$('[data-testid="import-file-input"]').addValue(file);
  const field = await browser.$('[data-testid="import-index"]');
  await field.clearValue();
  await field.addValue(index);
}

async function main() {
  if (!URL_BASE) throw new Error('no cluster: pass --url or start testcluster/ (ZT_OPENSEARCH3_URL, ZT_OS_URL)');
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-import-bench-'));
  const file = path.join(folder, 'hits.ndjson');
  await fs.writeFile(file, hitsText(DOCS));
  const size = (await fs.stat(file)).size;
  const names: string[] = [];
  try {
    await withBenchApp(async (app) => {
      const { browser } = app;
      await browser.execute(`const f = document.querySelector('[data-testid="host-input"]'); f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));`, URL_BASE);
      await browser.$('[data-testid="connect-button"]').click();
      await waitFor('connected', async () => /^Version: /.test(String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent ?? ''`))), 30000);
      await browser.$('a[data-tab="indexes"]').click();
      await browser.$('[data-testid="import-open"]').waitForDisplayed({ timeout: 60000 });
      console.log(`${DOCS} documents, ${fmt(size / 1024 / 1024, 1)} MB of NDJSON, into ${URL_BASE} (batches of ${BATCH_DOCUMENTS} documents or ${BATCH_BYTES / 1024 / 1024} MB)`);

      const appMs: number[] = [];
      const refMs: number[] = [];
      const longest: number[] = [];
      const idle: number[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const appIndex = `transfer-import-app-${round}`;
        const refIndex = `transfer-import-ref-${round}`;
        names.push(appIndex, refIndex);
        for (const name of [appIndex, refIndex]) await cluster('DELETE', `${name}?ignore_unavailable=true`);
        // Alternate which goes first, so neither always meets a cluster still busy with the other.
        const runApp = async () => {
          await openImport(browser, file, appIndex);
          const sample = await runInPage<{ ms: number; longestTask: number; phase: string; text: string }>(browser, PAGE_HELPERS, APP_SAMPLE, [], 600000, 200);
          if (sample.phase !== 'done') throw new Error(`the app's import ended ${sample.phase}: ${sample.text}`);
          await browser.$('[data-testid="import-close"]').click();
          return sample;
        };
        let sample: { ms: number; longestTask: number };
        let reference: number;
        if (round % 2 === 0) {
          sample = await runApp();
          reference = await referenceImport(file, refIndex);
        } else {
          reference = await referenceImport(file, refIndex);
          sample = await runApp();
        }
        const counts = [await countOf(appIndex), await countOf(refIndex)];
        if (counts.some((count) => count !== DOCS)) throw new Error(`counts ${counts.join(', ')}, expected ${DOCS}`);
        for (const name of [appIndex, refIndex]) await cluster('DELETE', name);
        process.stderr.write(`  round ${round}: app ${fmt(sample.ms)} ms (longest task ${fmt(sample.longestTask, 1)} ms), reference ${fmt(reference)} ms${round === 0 ? ' (warm-up, not counted)' : ''}\n`);
        if (round === 0) continue;
        idle.push(await runInPage<number>(browser, PAGE_HELPERS, IDLE_SAMPLE, [Math.min(sample.ms, 5000)], 60000, 200));
        appMs.push(sample.ms);
        refMs.push(reference);
        longest.push(sample.longestTask);
      }
      const perSecond = (ms: number) => fmt(DOCS / (ms / 1000));
      console.log(`app: median ${fmt(median(appMs))} ms, ${perSecond(median(appMs))} documents/s; reference: median ${fmt(median(refMs))} ms, ${perSecond(median(refMs))} documents/s`);
      console.log(`  throughput ratio app/reference ${ratio(median(refMs), median(appMs))} (median of per-round ratios ${pairedRatio(refMs, appMs)}); target ≥ 0.8×`);
      console.log(`longest task during the app's import: median ${fmt(median(longest), 1)} ms, max ${fmt(Math.max(...longest), 1)} ms; target ≤ 50 ms`);
      console.log(`  the same watch over the idle page (as long as the import, at most 5 s): median ${fmt(median(idle), 1)} ms, max ${fmt(Math.max(...idle), 1)} ms`);
    });
  } finally {
    for (const name of names) await cluster('DELETE', `${name}?ignore_unavailable=true`).catch(() => undefined);
    await fs.rm(folder, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? (e.stack ?? e.message) : e);
    process.exit(1);
  },
);
