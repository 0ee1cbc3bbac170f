// Importing files from the Indexes view as a person does it, with the mouse and the keyboard only:
// the file's path goes to the file input the way a person's choice reaches it under WebDriver,
// the index name is typed, Start is clicked, and the outcome is read from the screen and then
// from the cluster itself (count and sources, byte for byte where the file wrote them).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import http from 'node:http';
import { appPerSuite, readBody, startHttpServer, testOnClusters, waitFor, type Browser, type MatrixCluster, type TestServer } from '../lib/index.js';
import { click, typeInto, waitForText } from '../lib/pointer.js';
import { connectByTyping, openView, readableText, useCluster } from './person-path-page.js';

const VIEW = '[data-testid="indexes-view"]';
const DIALOG = '[data-testid="import-dialog"]';
const OUTCOME = '[data-testid="import-outcome"]';

async function clusterRequest(cluster: MatrixCluster, method: string, urlPath: string): Promise<{ status: number; text: string }> {
  const response = await fetch(`${cluster.url}/${urlPath}`, { method, signal: AbortSignal.timeout(30000) });
  return { status: response.status, text: await response.text() };
}

async function removeIndex(cluster: MatrixCluster, name: string): Promise<void> {
  await clusterRequest(cluster, 'DELETE', `${name}?ignore_unavailable=true`);
}

async function countIn(cluster: MatrixCluster, index: string): Promise<number> {
  await clusterRequest(cluster, 'POST', `${index}/_refresh`);
  const { status, text } = await clusterRequest(cluster, 'GET', `${index}/_count`);
  assert.equal(status, 200, text);
  return (JSON.parse(text) as { count: number }).count;
}

/** The stored document's reply as the cluster wrote it, to compare sources as text. */
async function documentText(cluster: MatrixCluster, index: string, id: string): Promise<string> {
  const { status, text } = await clusterRequest(cluster, 'GET', `${index}/_doc/${encodeURIComponent(id)}`);
  assert.equal(status, 200, `${index}/${id}: ${text}`);
  return text;
}

async function sourcesOf(cluster: MatrixCluster, index: string): Promise<unknown[]> {
  await clusterRequest(cluster, 'POST', `${index}/_refresh`);
  const { text } = await clusterRequest(cluster, 'GET', `${index}/_search?size=100`);
  const hits = (JSON.parse(text) as { hits: { hits: Array<{ _source: unknown }> } }).hits.hits;
  return hits.map((hit) => hit._source);
}

/** Opens the dialog, hands it the file, types the index and starts; waits for the end shown. */
async function importFile(browser: Browser, file: string, index: string, timeoutMs = 60000): Promise<{ phase: string; text: string }> {
  await click(browser, '[data-testid="import-open"]');
  await browser.$(DIALOG).waitForDisplayed({ timeout: 10000 });
  await sendFile(browser, file);
  await typeInto(browser, '[data-testid="import-index"]', index);
  await click(browser, '[data-testid="import-start"]');
  return waitForEnd(browser, timeoutMs);
}

/** A file chosen the way WebDriver makes a person's choice: its path sent as keys to the input. */
async function sendFile(browser: Browser, file: string): Promise<void> {
  const input = await browser.$('[data-testid="import-file-input"]');
  // WebdriverIO's addValue is the plain element send-keys command (no clearing first).
  await input.addValue(file);
  await waitFor('the file input to hold the file', async () => String(await input.getValue()).endsWith(path.basename(file)), 10000);
}

async function waitForEnd(browser: Browser, timeoutMs: number): Promise<{ phase: string; text: string }> {
  return waitFor(
    'the import to end',
    async () => {
      const outcome = await browser.$(OUTCOME);
      if (!(await outcome.isExisting())) return undefined;
      return { phase: String(await outcome.getAttribute('data-phase')), text: await readableText(browser, OUTCOME) };
    },
    timeoutMs,
  );
}

async function closeDialog(browser: Browser): Promise<void> {
  await click(browser, '[data-testid="import-close"]');
  await browser.$(DIALOG).waitForExist({ reverse: true, timeout: 10000 });
}

/** After a failed case: the dialog closed (an import still running cancelled) for the next case. */
async function leaveDialog(browser: Browser): Promise<void> {
  if (!(await browser.$(DIALOG).isExisting())) return;
  if (await browser.$('[data-testid="import-cancel"]').isExisting()) await click(browser, '[data-testid="import-cancel"]');
  await waitFor('the close button', () => browser.$('[data-testid="import-close"]').isEnabled(), 30000);
  await closeDialog(browser);
}

// A hit as an export writes it: quotes, commas, line breaks, arrays, nested objects, non-ASCII,
// and an integer beyond what a double holds exactly (2^53 + 1).
const HIT_SOURCES: Record<string, string> = {
  'h-1': '{"title":"Quote \\"q\\", and a comma","body":"line one\\nline two","tags":["a","b, c"],"nested":{"x":{"y":[{"z":"deep"},{"z":"deeper","n":[1,2]}]}},"name":"Zoë 東京 Ñandú 😀","big":9007199254740993}',
  'h/2': '{"title":"second","tags":[],"nested":{"x":{"y":[]}},"big":-9007199254740993}',
};
const HITS_FILE = Object.entries(HIT_SOURCES)
  .map(([id, source]) => `{"_index":"elsewhere","_id":${JSON.stringify(id)},"_score":1.0,"_source":${source}}`)
  .join('\n');

// Bare sources; the third gives a text where the first made the field a number.
const SOURCES_FILE = ['{"n":1,"label":"first"}', '{"n":2,"label":"second, \\"quoted\\""}', '{"n":"not a number","label":"conflict"}', '{"n":4,"label":"fourth"}'].join('\r\n') + '\r\n';

const CSV_FILE = '_id,name,city,note\r\nc1,"Smith, Jane",Zürich,"said ""hi""\ntwice"\r\nc2,Bob,東京,\r\n';

/** A loopback proxy in front of a cluster that holds every `_bulk` request back for `delayMs` (a slow peer). */
async function slowBulkProxy(target: string, delayMs: number): Promise<TestServer> {
  return startHttpServer(async (req: http.IncomingMessage, res: http.ServerResponse) => {
    const body = await readBody(req);
    if (req.method === 'POST' && /\/_bulk(\?|$)/.test(req.url ?? '')) {
      await new Promise((resolve) => setTimeout(resolve, delayMs));
      // The app gave this batch up (Cancel) while it was held back: it never reached the cluster.
      if (req.socket.destroyed) return;
    }
    const headers = { ...req.headers };
    delete headers.host;
    // A connection of its own per request, given up with the app's: a batch the app cancelled
    // while it was held back must not keep a connection to the cluster open.
    const forwarded = http.request(`${target}${req.url}`, { method: req.method, headers, agent: false }, (answer) => {
      if (res.destroyed) {
        answer.resume();
        return;
      }
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    });
    res.on('close', () => forwarded.destroy());
    forwarded.on('error', () => req.socket.destroy());
    forwarded.end(body);
  });
}

describe('importing files into an index', () => {
  const app = appPerSuite({ window: [1280, 1000] });
  let folder = '';

  before(async () => {
    folder = await fs.mkdtemp(path.join(process.env.TMPDIR ?? '/tmp', 'zentavo-import-'));
    await fs.writeFile(path.join(folder, 'hits.ndjson'), HITS_FILE);
    await fs.writeFile(path.join(folder, 'sources.ndjson'), SOURCES_FILE);
    await fs.writeFile(path.join(folder, 'people.csv'), CSV_FILE);
  });
  after(async () => {
    if (folder) await fs.rm(folder, { recursive: true, force: true });
  });

  testOnClusters('all', 'NDJSON of whole hits, NDJSON of sources and CSV land as written; a refused document is listed', async (cluster) => {
    const { browser } = app();
    const [hits, sources, csv] = ['hits', 'sources', 'csv'].map((kind) => `import-${kind}-${cluster.id}`);
    for (const name of [hits, sources, csv]) await removeIndex(cluster, name);
    try {
      await useCluster(browser, cluster);
      await openView(browser, 'indexes', VIEW);
      await browser.$('[data-testid="import-open"]').waitForDisplayed({ timeout: 30000 });

      const hitsEnd = await importFile(browser, path.join(folder, 'hits.ndjson'), hits);
      assert.equal(hitsEnd.phase, 'done', hitsEnd.text);
      assert.match(hitsEnd.text, new RegExp(`^Import finished: 2 documents imported into ${hits}, 0 refused\\.$`));
      assert.equal(await countIn(cluster, hits), 2);
      for (const [id, source] of Object.entries(HIT_SOURCES)) {
        const stored = await documentText(cluster, hits, id);
        assert.ok(stored.includes(`"_source":${source}`), `${id} is stored as the file wrote it: ${stored}`);
      }
      await closeDialog(browser);

      const sourcesEnd = await importFile(browser, path.join(folder, 'sources.ndjson'), sources);
      assert.equal(sourcesEnd.phase, 'done', sourcesEnd.text);
      assert.match(sourcesEnd.text, /3 documents imported .* 1 refused\.$/);
      const failure = '[data-testid="import-failure"][data-line="3"]';
      await waitForText(browser, failure, /^Line 3\s*(mapper_parsing_exception|document_parsing_exception)/);
      assert.equal((await browser.$$('[data-testid="import-failure"]').getElements()).length, 1);
      const stored = (await sourcesOf(cluster, sources)) as Array<{ n: number; label: string }>;
      assert.deepEqual(
        stored.sort((a, b) => a.n - b.n),
        [
          { n: 1, label: 'first' },
          { n: 2, label: 'second, "quoted"' },
          { n: 4, label: 'fourth' },
        ],
      );
      await closeDialog(browser);

      const csvEnd = await importFile(browser, path.join(folder, 'people.csv'), csv);
      assert.equal(csvEnd.phase, 'done', csvEnd.text);
      assert.equal(await countIn(cluster, csv), 2);
      assert.deepEqual(JSON.parse(await documentText(cluster, csv, 'c1'))._source, { name: 'Smith, Jane', city: 'Zürich', note: 'said "hi"\ntwice' });
      assert.deepEqual(JSON.parse(await documentText(cluster, csv, 'c2'))._source, { name: 'Bob', city: '東京' });
      await closeDialog(browser);
    } finally {
      await leaveDialog(browser);
      for (const name of [hits, sources, csv]) await removeIndex(cluster, name);
    }
  });

  testOnClusters('perProduct', 'a file of many batches: cancelled half-way, then imported again whole with its ids (no duplicates)', async (cluster) => {
    const { browser } = app();
    const index = `transfer-import-many-${cluster.id}`;
    // Ten batches of 1000, each held back on its way to the cluster, so that Cancel falls between
    // batches with most of them still to send, however fast the app and the cluster are.
    const total = 10_000;
    const file = path.join(folder, 'many.ndjson');
    const lines: string[] = [];
    for (let i = 0; i < total; i++) lines.push(`{"_index":"src","_id":"d${i}","_source":{"i":${i},"text":"document ${i}, with \\"quotes\\" and é","tags":["t${i % 7}"]}}`);
    await fs.writeFile(file, lines.join('\n') + '\n');
    await removeIndex(cluster, index);
    const slowed = await slowBulkProxy(cluster.url, 600);
    try {
      await useCluster(browser, { ...cluster, url: slowed.url });
      await openView(browser, 'indexes', VIEW);
      await click(browser, '[data-testid="import-open"]');
      await sendFile(browser, file);
      await typeInto(browser, '[data-testid="import-index"]', index);
      await click(browser, '[data-testid="import-start"]');
      await waitForText(browser, '[data-testid="import-progress"]', /· [1-9][\d,  ]* documents imported/);
      await click(browser, '[data-testid="import-cancel"]');
      const cancelled = await waitForEnd(browser, 30000);
      assert.equal(cancelled.phase, 'cancelled', cancelled.text);
      const shown = Number(/after ([\d,  ]+) documents/.exec(cancelled.text)?.[1].replace(/\D/g, ''));
      const stored = await countIn(cluster, index);
      assert.ok(shown > 0 && stored >= shown && stored < total, `shown ${shown}, stored ${stored}`);
      await closeDialog(browser);

      const end = await importFile(browser, file, index, 240000);
      assert.equal(end.phase, 'done', end.text);
      assert.match(await readableText(browser, '[data-testid="import-progress"]'), /documents\/s/);
      assert.equal(await countIn(cluster, index), total);
      assert.deepEqual(JSON.parse(await documentText(cluster, index, 'd9999'))._source, { i: 9999, text: 'document 9999, with "quotes" and é', tags: [`t${9999 % 7}`] });
      await closeDialog(browser);
    } finally {
      await leaveDialog(browser);
      await slowed.close();
      await removeIndex(cluster, index);
    }
  });

  describe('against a loopback server', () => {
    let server: TestServer;
    const seen: string[] = [];
    let bulkCalls = 0;

    before(async () => {
      server = await startHttpServer(async (req: http.IncomingMessage, res: http.ServerResponse) => {
        const body = await readBody(req);
        const url = req.url ?? '/';
        seen.push(`${req.method} ${url.split('?')[0]}`);
        const json = (status: number, value: unknown) => {
          res.writeHead(status, { 'Content-Type': 'application/json' });
          res.end(JSON.stringify(value));
        };
        if (url === '/') return json(200, { name: 'loop', cluster_name: 'loop', version: { number: '8.11.0' }, tagline: 'You Know, for Search' });
        if (req.method === 'HEAD') {
          res.writeHead(200);
          return res.end();
        }
        if (url.startsWith('/_cat/')) return json(200, []);
        if (req.method === 'POST' && url.startsWith('/import-busy/_bulk')) {
          // Busy for the first three tries.
          if (bulkCalls++ < 3) return json(429, { error: { type: 'es_rejected_execution_exception', reason: 'queue full' }, status: 429 });
          const count = body.toString('utf8').split('\n').length >>> 1;
          return json(200, { errors: false, items: Array.from({ length: count }, () => ({ index: { status: 201 } })) });
        }
        return json(404, { error: 'no such thing' });
      });
    });
    after(async () => server?.close());

    test('a busy cluster (429) is waited for and the batch sent again; on a read-only host the import is refused before anything is sent', async () => {
      const { browser } = app();
      await connectByTyping(browser, { url: server.url, productName: 'Elasticsearch' });
      await openView(browser, 'indexes', VIEW);
      await click(browser, '[data-testid="import-open"]');
      await sendFile(browser, path.join(folder, 'sources.ndjson'));
      await typeInto(browser, '[data-testid="import-index"]', 'import-busy');
      await click(browser, '[data-testid="import-start"]');
      await waitForText(browser, '[data-testid="import-retry"]', /^The cluster is busy: try \d in \d+ s$/);
      const end = await waitForEnd(browser, 30000);
      assert.equal(end.phase, 'done', end.text);
      assert.match(end.text, /4 documents imported into import-busy, 0 refused/);
      assert.equal(seen.filter((line) => line === 'POST /import-busy/_bulk').length, 4);
      await closeDialog(browser);

      // Read-only: the switch in the authentication panel, then the dialog says so and Start stays off.
      await click(browser, '[data-testid="auth-toggle"]');
      await click(browser, '[data-testid="readonly-toggle"]');
      await waitFor('the switch on', async () => (await browser.$('[data-testid="readonly-toggle"]').getAttribute('aria-checked')) === 'true', 5000);
      await click(browser, '[data-testid="auth-toggle"]');
      const before = seen.length;
      await click(browser, '[data-testid="import-open"]');
      await waitForText(browser, '[data-testid="import-refused"]', /^Not sent: «[^»]+» is read-only, and a POST request may change data$/);
      await sendFile(browser, path.join(folder, 'sources.ndjson'));
      await typeInto(browser, '[data-testid="import-index"]', 'import-refused');
      assert.equal(await browser.$('[data-testid="import-start"]').isEnabled(), false);
      await closeDialog(browser);
      assert.deepEqual(seen.slice(before).filter((line) => !/^(GET|HEAD) /.test(line)), []);
    });
  });
});
