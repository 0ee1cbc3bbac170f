// Exporting every hit of a search in the running application against a reference client of ours
// that sends the same requests (point in time, pages of 1000 with search_after on _shard_doc) with
// Node's fetch and writes the same NDJSON file. In one run: the seconds and documents per second
// of both, their ratio and whether the two files are the same, the application's memory growth
// during its export (PSS of the host and its web processes, sampled every 250 ms: the peak, the
// course by quarters and each process's own) and the longest time the page could not run anything
// else, beside the same watch over the idle page afterwards. The index (`transfer-export-bench`,
// `--docs` documents of about 300 bytes) is seeded and deleted afterwards; `--keep` keeps it for
// the next run, `--reseed` loads it again. Never passes or fails.
//   set -a; . testcluster/.state/env; set +a
//   cd e2e && node --import tsx ../bench/ui-app/export-in-app.ts [--docs 200000] [--url http://127.0.0.1:9240] [--keep]
import fs from 'node:fs';
import path from 'node:path';
import { TASK_WATCH, flag, fmt, numberOption, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';
import { commandName, memoryOf, waitFor } from '../../e2e/lib/index.js';
import { enterHost } from '../../e2e/tests/directPage.js';

const DOCS = Math.round(numberOption('--docs', 200000));
const URL = textOption('--url') || process.env.ZT_ELASTICSEARCH9_URL || process.env.ZT_OPENSEARCH3_URL || '';
const INDEX = 'transfer-export-bench';
const PAGE = 1000;

function sourceOf(n: number) {
  return {
    n,
    title: `Café "Zum Löwen" №${n}, Zürich`,
    note: n % 3 === 0 ? 'first line\nsecond, "quoted" line' : `=HYPERLINK("x${n}")`,
    tags: ['a', `t${n % 7}`, '東京'],
    place: { city: n % 2 ? 'Zürich' : '東京', geo: { lat: n / 10, lon: -n } },
    items: [{ sku: `s${n}`, qty: n % 5 }],
    at: new Date(1_700_000_000_000 + n * 1000).toISOString(),
  };
}

async function call(method: string, target: string, body?: unknown, ndjson = false) {
  const response = await fetch(`${URL}${target}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': ndjson ? 'application/x-ndjson' : 'application/json' },
    body: body === undefined ? undefined : ndjson ? String(body) : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, json: text ? JSON.parse(text) : null };
}

async function seed(): Promise<void> {
  const count = await call('GET', `/${INDEX}/_count`);
  if (!flag('--reseed') && count.status === 200 && count.json.count === DOCS) return;
  await call('DELETE', `/${INDEX}`);
  await call('PUT', `/${INDEX}`, { settings: { number_of_shards: 2, number_of_replicas: 0, refresh_interval: '-1' } });
  for (let from = 0; from < DOCS; from += 5000) {
    const lines: string[] = [];
    for (let n = from; n < Math.min(DOCS, from + 5000); n++) lines.push(JSON.stringify({ index: { _id: `d${n}` } }), JSON.stringify(sourceOf(n)));
    const bulk = await call('POST', `/${INDEX}/_bulk`, lines.join('\n') + '\n', true);
    if (bulk.json?.errors !== false) throw new Error('bulk load failed');
  }
  await call('POST', `/${INDEX}/_refresh`);
}

/** The reference: the same requests as the application's reader, each page appended to the file. */
async function referenceExport(file: string, openSearch: boolean): Promise<number> {
  const started = performance.now();
  const opened = await call('POST', openSearch ? `/${INDEX}/_search/point_in_time?keep_alive=2m` : `/${INDEX}/_pit?keep_alive=2m`);
  let id: string = openSearch ? opened.json.pit_id : opened.json.id;
  const out = fs.openSync(file, 'w');
  let after: unknown[] | null = null;
  let written = 0;
  try {
    for (;;) {
      const body: Record<string, unknown> = { size: PAGE, pit: { id, keep_alive: '2m' }, sort: [{ _shard_doc: 'asc' }], track_total_hits: after === null };
      if (after) body.search_after = after;
      const page = await call('POST', '/_search', body);
      if (page.status !== 200) throw new Error(`reference page failed: ${JSON.stringify(page.json).slice(0, 300)}`);
      id = page.json.pit_id ?? id;
      const hits = page.json.hits.hits as { _index: string; _id: string; _source: unknown; sort: unknown[] }[];
      let lines = '';
      for (const hit of hits) lines += JSON.stringify({ _index: hit._index, _id: hit._id, _source: hit._source }) + '\n';
      fs.writeSync(out, lines);
      written += hits.length;
      if (hits.length < PAGE) break;
      after = hits[hits.length - 1].sort;
    }
  } finally {
    fs.closeSync(out);
    await call('DELETE', openSearch ? '/_search/point_in_time' : '/_pit', openSearch ? { pit_id: [id] } : { id });
  }
  if (written !== DOCS) throw new Error(`the reference wrote ${written} documents`);
  return performance.now() - started;
}

async function main(): Promise<void> {
  await seed();
  const root = await call('GET', '/');
  const openSearch = root.json?.version?.distribution === 'opensearch';

  await withBenchApp(async (app) => {
    const { browser } = app;
    const referenceFile = path.join(app.downloadsDir, 'reference.ndjson');
    const referenceMs = await referenceExport(referenceFile, openSearch);

    await enterHost(browser, URL);
    await browser.execute(`location.hash = '#/direct'`);
    await browser.$('[data-testid="direct-request"]').waitForExist({ timeout: 10000 });
    // The request is put in place by the store (this measures the export, not typing).
    await runInPage(
      browser,
      `const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;`,
      `const direct = pinia._s.get('direct-query');
       direct.query.direct_query_type = 'POST';
       direct.query.direct_url = args[0];
       direct.query.direct_query = '{"query":{"match_all":{}}}';
       await direct.exec();
       return true;`,
      [`${INDEX}/_search`],
      60000,
      100,
    );
    await browser.$('[data-testid="export-all"]').click();
    await browser.$('[data-testid="export-start"]').waitForDisplayed({ timeout: 5000 });
    const processes = await app.appProcesses();
    const before = (await memoryOf(processes)).pssKiB;
    // Each process's own growth, to see which one grows.
    const names = await Promise.all(processes.map((pid) => commandName(pid)));
    const eachBefore = await Promise.all(processes.map(async (pid) => (await memoryOf([pid])).pssKiB));
    const eachPeak = [...eachBefore];
    await browser.execute(`${TASK_WATCH} window.__stopWatch = watchTasks();`);
    const started = performance.now();
    await browser.$('[data-testid="export-start"]').click();
    let peak = before;
    // The whole app's PSS over the export, to tell a steady climb from a level reached early.
    const course: number[] = [];
    const sampler = setInterval(() => {
      void memoryOf(processes).then((m) => {
        peak = Math.max(peak, m.pssKiB);
        course.push(m.pssKiB);
      }, () => undefined);
      processes.forEach((pid, k) => void memoryOf([pid]).then((m) => (eachPeak[k] = Math.max(eachPeak[k], m.pssKiB)), () => undefined));
    }, 250);
    const end = await waitFor('the export to end', async () => {
      const text = await browser.execute(`return document.querySelector('[data-testid="export-result"], [data-testid="export-error"]')?.innerText ?? ''`);
      return text ? String(text) : undefined;
    }, 3_600_000).finally(() => clearInterval(sampler));
    const appMs = performance.now() - started;
    const longest = Number(await browser.execute('return window.__stopWatch()'));
    // The same watch over the idle page for a while: what the machine's load alone does to the gaps.
    await browser.execute(`${TASK_WATCH} window.__stopWatch = watchTasks();`);
    await new Promise((resolve) => setTimeout(resolve, Math.min(appMs, 10000)));
    const idleLongest = Number(await browser.execute('return window.__stopWatch()'));
    const file = end.match(/(\/\S+\.ndjson)/)?.[1];
    const appBytes = file ? fs.statSync(file).size : 0;
    const referenceBytes = fs.statSync(referenceFile).size;
    const same = file ? fs.readFileSync(file).equals(fs.readFileSync(referenceFile)) : false;

    console.log(`cluster ${URL} (${openSearch ? 'OpenSearch' : 'Elasticsearch'} ${root.json?.version?.number}), ${DOCS} documents`);
    console.log(`app:       ${fmt(appMs / 1000, 1)} s, ${fmt(DOCS / (appMs / 1000))} documents/s, ${appBytes} bytes; ${end}`);
    console.log(`reference: ${fmt(referenceMs / 1000, 1)} s, ${fmt(DOCS / (referenceMs / 1000))} documents/s, ${referenceBytes} bytes; the two files are ${same ? 'the same' : 'DIFFERENT'}`);
    console.log(`throughput app / reference: ${ratio(referenceMs, appMs)} (target ≥ 0.8×)`);
    console.log(`memory growth during the export: ${fmt((peak - before) / 1024, 1)} MiB PSS (target ≤ 50 MiB)`);
    const quarters = [0.25, 0.5, 0.75, 1].map((q) => course[Math.max(0, Math.ceil(q * course.length) - 1)] ?? before);
    console.log(`  growth at a quarter, half, three quarters and the end of the export: ${quarters.map((kib) => fmt((kib - before) / 1024, 1)).join(', ')} MiB`);
    console.log(`  per process, peak − start: ${processes.map((_, k) => `${names[k]} ${fmt((eachPeak[k] - eachBefore[k]) / 1024, 1)} MiB`).join(', ')}`);
    console.log(`longest time the page could not run anything else: ${fmt(longest)} ms (target ≤ 50 ms); the same watch over the idle page afterwards (${fmt(Math.min(appMs, 10000) / 1000, 1)} s): ${fmt(idleLongest)} ms`);
  });
}

async function removeIndex(): Promise<void> {
  if (!flag('--keep')) await call('DELETE', `/${INDEX}`).catch(() => undefined);
}

main().finally(removeIndex).catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
