// "Export all" as a person uses it: a search typed into the direct query and run with Exec, the
// export dialog driven by clicks, and the file in Downloads read back against the cluster, as
// NDJSON and as CSV, on every cluster of the matrix. Then a connection cut in the middle of an
// export (a loopback proxy between the app and the cluster): the clear error, and the pages
// written before the cut kept in the file; and Cancel, which closes the point in time. On one
// cluster, gzip: offered exactly where the page can compress, and its file holds the same lines.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import zlib from 'node:zlib';
import http from 'node:http';
import path from 'node:path';
import { appPerSuite, matrixClusters, readBody, startHttpServer, testOnClusters, waitFor, type Browser, type MatrixCluster, type TestServer } from '../lib/index.js';
import { chord, click, Key, shownText, type, typeInto } from '../lib/pointer.js';
import { openView, useCluster } from './person-path-page.js';

const REQUEST = '[data-testid="direct-request"]';
const URL_FIELD = '[data-testid="direct-url"]';
const BODY = '[data-testid="direct-body"]';
const METHOD = '[data-testid="direct-method"]';
const EXEC = '[data-testid="direct-exec"]';
const DIALOG = '[data-testid="export-dialog"]';
const PROGRESS = '[data-testid="export-progress"]';
const RESULT = '[data-testid="export-result"]';
const ERROR = '[data-testid="export-error"]';

const DOCS = 3000;
// The search exported: every document with n ≥ 200.
const QUERY = '{"query":{"range":{"n":{"gte":200}}}}';
const MATCHING = DOCS - 200;
const PAGE = 1000; // the export's page size

const INDEX = `export-docs-${process.pid}`;

/** The seeded documents: quotes, commas, line breaks, arrays, nested objects, non-ASCII, formula starts. */
function sourceOf(n: number): Record<string, unknown> {
  return {
    n,
    title: `Café "Zum Löwen" №${n}, Zürich`,
    note: n % 3 === 0 ? `first line\nsecond, "quoted" line` : `=HYPERLINK("x${n}")`,
    tags: ['a', `t${n % 7}`, '東京'],
    place: { city: n % 2 ? 'Zürich' : '東京', geo: { lat: n / 10, lon: -n } },
    items: [{ sku: `s${n}`, qty: n % 5 }],
  };
}

async function clusterRequest(url: string, method: string, body?: string, contentType = 'application/json') {
  const response = await fetch(url, { method, headers: body ? { 'Content-Type': contentType } : {}, body });
  const text = await response.text();
  return { status: response.status, json: text ? JSON.parse(text) : null };
}

async function seed(cluster: MatrixCluster): Promise<void> {
  await clusterRequest(`${cluster.url}/${INDEX}`, 'DELETE');
  const created = await clusterRequest(`${cluster.url}/${INDEX}`, 'PUT', JSON.stringify({
      settings: { number_of_shards: 2, number_of_replicas: 0 },
      // Two shards map new fields at once: the numbers are fixed so that 0 and 0.1 do not race.
      mappings: { properties: { n: { type: 'long' }, place: { properties: { geo: { properties: { lat: { type: 'double' }, lon: { type: 'long' } } } } } } },
    }));
  assert.equal(created.status, 200, JSON.stringify(created.json));
  const lines: string[] = [];
  for (let n = 0; n < DOCS; n++) lines.push(JSON.stringify({ index: { _id: `d${n}` } }), JSON.stringify(sourceOf(n)));
  const bulk = await clusterRequest(`${cluster.url}/${INDEX}/_bulk?refresh=true`, 'POST', lines.join('\n') + '\n', 'application/x-ndjson');
  assert.equal(bulk.json?.errors, false, 'the bulk load');
}

async function runSearchByHand(browser: Browser, url: string): Promise<void> {
  await openView(browser, 'direct', REQUEST);
  await click(browser, `${REQUEST} button[data-tab="editor"]`);
  await typeInto(browser, URL_FIELD, `${INDEX}/_search`);
  await chord(browser, Key.Shift, Key.Tab);
  await type(browser, 'POST');
  await waitFor('the method POST', async () => (await browser.$(METHOD).getValue()) === 'POST', 5000);
  await typeInto(browser, BODY, QUERY);
  await click(browser, EXEC);
  await waitFor(`the hits of the search on ${url}`, async () => /Results: 2[,.\s ]?800\b/.test((await shownText(browser, '[data-testid="direct-response"]')) ?? ''), 30000);
}

/** Opens the dialog, picks the format, starts, and waits for the end; answers the end's text. */
async function exportByHand(browser: Browser, format: 'ndjson' | 'csv', end = RESULT, timeoutMs = 120000): Promise<string> {
  await click(browser, '[data-testid="export-all"]');
  await browser.$(DIALOG).waitForDisplayed({ timeout: 5000 });
  // The format chosen last stays chosen; a click on the wanted one makes the name follow it.
  await click(browser, `[data-testid="export-format"] input[value="${format}"]`);
  const name = await waitFor(
    `the name to end in .${format}`,
    async () => {
      const value = await browser.$('[data-testid="export-file-name"]').getValue();
      return value.endsWith(`.${format}`) ? value : undefined;
    },
    5000,
  );
  assert.match(name, new RegExp(`^${INDEX}-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.${format}$`), 'the name offered from the index and the time');
  await click(browser, '[data-testid="export-start"]');
  return waitFor('the end of the export', async () => (await shownText(browser, end)) || undefined, timeoutMs).catch(async (e) => {
    throw new Error(`${(e as Error).message}; the dialog shows ${JSON.stringify(await shownText(browser, DIALOG))}`);
  });
}

/** Closes a dialog a failed case left open, so that the next case starts from the results. */
async function closeLeftDialog(browser: Browser): Promise<void> {
  const close = browser.$(`${DIALOG} [data-testid="export-close"]`);
  if (await close.isExisting()) await closeDialog(browser);
}

async function closeDialog(browser: Browser): Promise<void> {
  await click(browser, `${DIALOG} [data-testid="export-close"]`);
  await waitFor('the dialog to close', async () => !(await browser.$(DIALOG).isExisting()), 5000);
}

function namedFile(text: string, downloads: string): string {
  const at = text.indexOf(downloads);
  assert.ok(at >= 0, `the text names a file in Downloads: ${text}`);
  const file = text.slice(at).match(/^\S+?\.(ndjson|csv)(\.gz)?(?=\s|$)/)?.[0];
  assert.ok(file && fs.existsSync(file), `the named file exists: ${text}`);
  return file;
}

/** RFC 4180 rows: quoted cells, doubled quotes, line breaks inside quotes. */
function csvRows(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (cell += '"'), i++;
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') row.push(cell), (cell = '');
    else if (c === '\n') row.push(cell), rows.push(row), (row = []), (cell = '');
    else cell += c;
  }
  if (cell !== '' || row.length > 0) row.push(cell), rows.push(row);
  return rows;
}

function expectedIds(): Set<string> {
  return new Set(Array.from({ length: MATCHING }, (_, k) => `d${k + 200}`));
}

/** A loopback proxy in front of a cluster that records what passes and can delay or cut page requests. */
async function proxyTo(target: string, rule: { cutAtPage?: number; delayMs?: number }) {
  const seen: string[] = [];
  let pages = 0;
  const server: TestServer = await startHttpServer(async (req, res) => {
    const body = await readBody(req);
    const isPage = req.method === 'POST' && /^\/(_search|[^/]+\/_search\?scroll)/.test(req.url ?? '') && !/point_in_time/.test(req.url ?? '');
    // From the cut on, every page request dies (the HTTP client retries a request whose reused
    // connection closed, so a single cut would go unnoticed), as with a node that went away.
    if (isPage && rule.cutAtPage !== undefined && ++pages >= rule.cutAtPage) {
      seen.push(`${req.method} ${req.url} cut`);
      req.socket.destroy();
      return;
    }
    if (isPage && rule.delayMs) await new Promise((resolve) => setTimeout(resolve, rule.delayMs));
    const headers = { ...req.headers };
    delete headers.host;
    const forwarded = http.request(`${target}${req.url}`, { method: req.method, headers }, (answer) => {
      seen.push(`${req.method} ${req.url} ${answer.statusCode}`);
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    });
    forwarded.on('error', () => req.socket.destroy());
    forwarded.end(body);
  });
  return { server, seen };
}

describe('export every matching document', () => {
  const app = appPerSuite({ window: [1280, 900] });
  const seeded = matrixClusters('all');

  before(async () => {
    for (const cluster of seeded) await seed(cluster);
  });
  after(async () => {
    for (const cluster of seeded) await clusterRequest(`${cluster.url}/${INDEX}`, 'DELETE').catch(() => undefined);
  });

  testOnClusters('all', 'a search exported as NDJSON and as CSV: every match once, sources as the cluster holds them', async (cluster) => {
    const { browser, downloadsDir } = app();
    await closeLeftDialog(browser);
    await useCluster(browser, cluster);
    await runSearchByHand(browser, cluster.url);
    const count = await clusterRequest(`${cluster.url}/${INDEX}/_count`, 'POST', QUERY);
    assert.equal(count.json.count, MATCHING);

    const ndjsonEnd = await exportByHand(browser, 'ndjson');
    assert.match(ndjsonEnd, /^Exported 2,800 documents to /);
    assert.match((await shownText(browser, PROGRESS)) ?? '', /^2,800 \/ 2,800 documents/);
    const ndjson = fs.readFileSync(namedFile(ndjsonEnd, downloadsDir), 'utf8');
    assert.ok(ndjson.endsWith('\n'));
    const hits = ndjson.trimEnd().split('\n').map((line) => JSON.parse(line) as { _index: string; _id: string; _source: unknown });
    assert.equal(hits.length, MATCHING);
    assert.deepEqual(new Set(hits.map((hit) => hit._id)), expectedIds(), 'every matching id once');
    for (const hit of hits) {
      assert.equal(hit._index, INDEX);
      assert.deepEqual(hit._source, sourceOf(Number(hit._id.slice(1))), hit._id);
    }
    await closeDialog(browser);

    const csvEnd = await exportByHand(browser, 'csv');
    const csvText = fs.readFileSync(namedFile(csvEnd, downloadsDir), 'utf8');
    assert.ok(csvText.startsWith('\uFEFF'), 'the byte order mark');
    const [header, ...rows] = csvRows(csvText.slice(1));
    assert.deepEqual(header, ['_id', '_score', 'items', 'n', 'note', 'place.city', 'place.geo.lat', 'place.geo.lon', 'tags', 'title']);
    assert.equal(rows.length, MATCHING);
    assert.deepEqual(new Set(rows.map((row) => row[0])), expectedIds());
    for (const row of rows) {
      const source = sourceOf(Number(row[0].slice(1)));
      const place = source.place as { city: string; geo: { lat: number; lon: number } };
      assert.deepEqual(row, [
        row[0],
        '',
        JSON.stringify(source.items),
        String(source.n),
        String(source.note).startsWith('=') ? `'${source.note}` : String(source.note),
        place.city,
        String(place.geo.lat),
        String(place.geo.lon),
        (source.tags as string[]).join(', '),
        source.title,
      ]);
    }
    await closeDialog(browser);
  });

  testOnClusters(
    'perProduct',
    'gzip is offered where the page can compress, and its file decompresses to the lines of every match',
    async (cluster) => {
      const { browser, downloadsDir } = app();
      await closeLeftDialog(browser);
      await useCluster(browser, cluster);
      await runSearchByHand(browser, cluster.url);
      await click(browser, '[data-testid="export-all"]');
      await browser.$(DIALOG).waitForDisplayed({ timeout: 5000 });
      const canCompress = (await browser.execute('return typeof CompressionStream === "function"')) === true;
      const offered = await browser.$('[data-testid="export-gzip"]').isExisting();
      assert.equal(offered, canCompress, `gzip offered: ${offered}; CompressionStream in the page: ${canCompress}`);
      if (!canCompress) {
        await closeDialog(browser);
        return;
      }
      await click(browser, '[data-testid="export-format"] input[value="ndjson"]');
      await click(browser, '[data-testid="export-gzip"]');
      await waitFor('the name to end in .ndjson.gz', async () => (await browser.$('[data-testid="export-file-name"]').getValue()).endsWith('.ndjson.gz'), 5000);
      await click(browser, '[data-testid="export-start"]');
      const end = await waitFor('the end of the export', async () => (await shownText(browser, RESULT)) || (await shownText(browser, ERROR)) || undefined, 120000);
      assert.match(end, /^Exported 2,800 documents to /);
      const file = namedFile(end, downloadsDir);
      assert.match(file, /\.ndjson\.gz$/);
      const lines = zlib.gunzipSync(fs.readFileSync(file)).toString('utf8').trimEnd().split('\n');
      const hits = lines.map((line) => JSON.parse(line) as { _index: string; _id: string; _source: unknown });
      assert.equal(hits.length, MATCHING);
      assert.deepEqual(new Set(hits.map((hit) => hit._id)), expectedIds(), 'every matching id once');
      for (const hit of hits) assert.deepEqual(hit._source, sourceOf(Number(hit._id.slice(1))), hit._id);
      await closeDialog(browser);
    },
    { where: (cluster) => cluster.product === 'opensearch' },
  );

  testOnClusters('perProduct', 'a connection cut in the middle: the clear error, the pages before it kept in the file', async (cluster) => {
    const { browser, downloadsDir } = app();
    const proxy = await proxyTo(cluster.url, { cutAtPage: 3 });
    try {
      await useCluster(browser, { ...cluster, url: proxy.server.url });
      await runSearchByHand(browser, proxy.server.url);
      const end = await exportByHand(browser, 'ndjson', ERROR);
      assert.match(end, /^Reading stopped after 2,000 documents: .+\. \S+ keeps what was written\.$/s);
      const lines = fs.readFileSync(namedFile(end, downloadsDir), 'utf8').trimEnd().split('\n');
      assert.equal(lines.length, 2 * PAGE);
      for (const line of lines) assert.ok(expectedIds().has(JSON.parse(line)._id));
      await closeDialog(browser);
    } finally {
      await closeLeftDialog(browser);
      await proxy.server.close();
    }
  });

  testOnClusters('perProduct', 'Cancel stops the export and closes the point in time', async (cluster) => {
    const { browser, downloadsDir } = app();
    const proxy = await proxyTo(cluster.url, { delayMs: 1500 });
    try {
      await useCluster(browser, { ...cluster, url: proxy.server.url });
      await runSearchByHand(browser, proxy.server.url);
      await click(browser, '[data-testid="export-all"]');
      await browser.$(DIALOG).waitForDisplayed({ timeout: 5000 });
      await click(browser, '[data-testid="export-format"] input[value="ndjson"]');
      await click(browser, '[data-testid="export-start"]');
      await waitFor('the first page written', async () => /^1,000 \/ 2,800 documents/.test((await shownText(browser, PROGRESS)) ?? ''), 30000);
      await click(browser, '[data-testid="export-cancel"]');
      const end = await waitFor('the cancelled export', async () => (await shownText(browser, RESULT)) || undefined, 10000);
      assert.match(end, /^Cancelled after 1,000 documents; \S+ keeps them\.$/);
      assert.equal(fs.readFileSync(namedFile(end, downloadsDir), 'utf8').trimEnd().split('\n').length, PAGE);
      const closing = cluster.product === 'opensearch' ? /^DELETE \/_search\/scroll 200$/ : /^DELETE \/_pit 200$/;
      await waitFor('the point in time closed', async () => proxy.seen.some((line) => closing.test(line)) || undefined, 10000).catch(() => {
        throw new Error(`no close of the point in time among ${JSON.stringify(proxy.seen)}`);
      });
      await closeDialog(browser);
    } finally {
      await closeLeftDialog(browser);
      await proxy.server.close();
    }
  });
});
