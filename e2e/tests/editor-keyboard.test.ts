// The request editor used with the keyboard only: a search written with completion and run with
// Ctrl+Enter, a console line pasted into the path, and a request that gets no answer cancelled.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { appPerSuite, sleep, startHttpServer, testOnClusters, waitFor, type Browser, type TestServer } from '../lib/index.js';
import { chord, click, eraseFocused, Key, press, type, typeInto } from '../lib/pointer.js';
import { readableText, useCluster } from './person-path-page.js';
import { BODY, METHOD, OPTIONS, RESPONSE, URL_FIELD, openEditor } from './editor-page.js';

/** The completion list as shown: its options' labels, first the highlighted one. */
async function shownOptions(browser: Browser): Promise<string[]> {
  return (await browser.execute(
    `return [...document.querySelectorAll(arguments[0])].map((o) => o.querySelector('.cm-completionLabel')?.textContent ?? '');`,
    OPTIONS,
  )) as string[];
}

/** Types a start, waits for the list to offer `label` first, and takes it with Tab. */
async function complete(browser: Browser, start: string, label: string): Promise<void> {
  await type(browser, start);
  await waitFor(`the list to offer ${label} first`, async () => (await shownOptions(browser))[0] === label, 10000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it offers ${JSON.stringify(await shownOptions(browser))}`);
  });
  // A person reads the list before taking an option; the editor ignores a pick in its first moments.
  await sleep(200);
  await press(browser, Key.Tab);
}

async function fieldShows(browser: Browser, selector: string, text: string): Promise<void> {
  await waitFor(`${selector} to read ${JSON.stringify(text)}`, async () => (await browser.$(selector).getValue()) === text, 5000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it reads ${JSON.stringify(await browser.$(selector).getValue())}`);
  });
}

async function responseShows(browser: Browser, what: string, pattern: RegExp, timeoutMs = 20000): Promise<string> {
  let shown = '';
  return waitFor(
    what,
    async () => {
      shown = await readableText(browser, RESPONSE);
      return pattern.test(shown) ? shown : undefined;
    },
    timeoutMs,
  ).catch((e) => {
    throw new Error(`${(e as Error).message}; the response area shows ${JSON.stringify(shown.slice(0, 600))}`);
  });
}

describe('the request editor by keyboard', () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'a search written with keys and completion runs with Ctrl+Enter', async (cluster) => {
    const { browser } = app();
    await useCluster(browser, cluster);
    await openEditor(browser);
    // The editor's generated rules reach the page although its policy allows no inline style.
    assert.equal(await browser.execute(`return getComputedStyle(document.querySelector('.code-editor--body .cm-editor')).display;`), 'flex');
    await click(browser, URL_FIELD);
    await eraseFocused(browser);
    await complete(browser, 'prod', 'products');
    await complete(browser, '/_se', '_search');
    await fieldShows(browser, URL_FIELD, 'products/_search');

    await click(browser, BODY);
    await eraseFocused(browser);
    await complete(browser, '{"qu', 'query');
    await complete(browser, '{"te', 'term');
    await complete(browser, '{"cat', 'category');
    await type(browser, '"toys"}}}');
    await fieldShows(browser, BODY, '{"query": {"term": {"category": "toys"}}}');
    assert.equal(await browser.$(METHOD).getValue(), 'POST');

    await chord(browser, Key.Control, Key.Enter);
    const shown = await responseShows(browser, 'the hits of the search', /Results: \d+/);
    assert.match(shown, /Results: 12\b/);
    assert.match(await readableText(browser, '[data-testid="direct-response-line"]'), /^HTTP 200 · \d[\d,.]* ms · \d/);
  });

  testOnClusters('perProduct', 'GET _cat/indices?v pasted into the path runs and shows its text', async (cluster) => {
    const { browser } = app();
    await useCluster(browser, cluster);
    await openEditor(browser);
    // The line is typed into the body and cut from there, so the clipboard holds what a person copied.
    await typeInto(browser, BODY, 'GET _cat/indices?v');
    await chord(browser, Key.Control, 'a');
    await chord(browser, Key.Control, 'x');
    await fieldShows(browser, BODY, '');
    await click(browser, URL_FIELD);
    await eraseFocused(browser);
    await chord(browser, Key.Control, 'v');
    await fieldShows(browser, URL_FIELD, '_cat/indices?v');
    assert.equal(await browser.$(METHOD).getValue(), 'GET');

    await chord(browser, Key.Control, Key.Enter);
    const table = await responseShows(browser, 'the _cat table', /^health\s+status\s+index/m);
    assert.match(table, /^\s*(green|yellow|red)\s+open\s+products\s/m);
  });
});

describe('a request that gets no answer', () => {
  const app = appPerSuite({ window: [1280, 900] });
  let server: TestServer;
  const hanging: IncomingMessage[] = [];
  const closed: string[] = [];

  before(async () => {
    server = await startHttpServer((req: IncomingMessage, res: ServerResponse) => {
      const path = (req.url ?? '/').split('?')[0];
      if (path === '/') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ name: 'n', cluster_name: 'loopback', version: { number: '8.11.0', build_flavor: 'default' }, tagline: 'You Know, for Search' }));
      } else if (path === '/_fast') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end('{"answered":"fast"}');
      } else if (path.startsWith('/_alias')) {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end('{}');
      } else if (path.startsWith('/_data_stream')) {
        // A server without data streams: the path offers none, and nothing else changes.
        res.writeHead(404, { 'Content-Type': 'application/json' });
        res.end('{"error":"no handler found"}');
      } else {
        hanging.push(req);
        res.on('close', () => closed.push(path));
      }
    });
  });
  after(async () => {
    await server?.close();
  });

  test('is cancelled, and the next one runs', async () => {
    const { browser } = app();
    await typeInto(browser, '[data-testid="host-input"]', server.url);
    await press(browser, Key.Enter);
    await waitFor('connected to the loopback server', async () => /Version: Elasticsearch 8\.11\.0/.test(await readableText(browser, '[data-testid="connection-status"]')), 30000);

    await openEditor(browser);
    await typeInto(browser, URL_FIELD, '_slow');
    await chord(browser, Key.Shift, Key.Tab);
    await type(browser, 'g');
    await waitFor('the method GET', async () => (await browser.$(METHOD).getValue()) === 'GET', 5000);
    await click(browser, URL_FIELD);
    await chord(browser, Key.Control, Key.Enter);
    await waitFor('the request to reach the server', async () => hanging.length === 1, 10000);
    await click(browser, '[data-testid="direct-cancel"]');
    await responseShows(browser, 'the run cancelled', /Cancelled/);
    await waitFor('the transfer dropped by the host', async () => closed.includes('/_slow'), 10000);
    assert.equal(await browser.$('[data-testid="direct-exec"]').isEnabled(), true);

    await typeInto(browser, URL_FIELD, '_fast');
    await chord(browser, Key.Control, Key.Enter);
    await responseShows(browser, 'the next answer', /"answered": "fast"/);
  });
});
