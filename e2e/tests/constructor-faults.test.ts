// What the constructor shows when the peer misbehaves in ways no real cluster does on request: a
// reply that is not JSON, a connection dropped mid-search, a cluster that is gone, and an older
// search whose reply arrives after a newer one's.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import type http from 'node:http';
import { appPerSuite, readBody, startHttpServer, waitFor, type TestServer } from '../lib/index.js';
import { connect, freshForm, readResults, runSearch, totalOf } from './constructor-page.js';

type SearchMode = 'ok' | 'html' | 'bad-gateway' | 'drop' | 'slow-first';

const json = (res: http.ServerResponse, status: number, value: unknown) => {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(value));
};

const reply = (total: number) => ({ took: 1, hits: { total: { value: total, relation: 'eq' }, hits: [{ _id: `t${total}`, _source: { n: total } }] } });

describe('constructor against a misbehaving peer', () => {
  let server: TestServer;
  let mode: SearchMode = 'ok';
  let releaseSlow: (() => void) | null = null;
  let slowAnswered = false;

  before(async () => {
    server = await startHttpServer(async (req, res) => {
      const url = req.url ?? '/';
      if (req.method === 'GET' && url === '/') return json(res, 200, { cluster_name: 'loopback', version: { number: '2.19.6', distribution: 'opensearch' } });
      if (url === '/_alias') return json(res, 200, { logs: { aliases: {} } });
      if (url === '/logs/_mapping') return json(res, 200, { logs: { mappings: { properties: { n: { type: 'long' } } } } });
      if (url !== '/logs/_search') return json(res, 404, { error: 'no such path' });
      const body = JSON.parse((await readBody(req)).toString('utf8')) as { from: number };
      if (mode === 'html') {
        res.writeHead(200, { 'Content-Type': 'text/html' });
        return res.end('<html><body>captive portal</body></html>');
      }
      if (mode === 'bad-gateway') {
        res.writeHead(502, { 'Content-Type': 'text/html' });
        return res.end('<h1>502 Bad Gateway</h1>');
      }
      if (mode === 'drop') return req.socket.destroy();
      if (mode === 'slow-first' && body.from === 0) {
        await new Promise<void>((resolve) => (releaseSlow = resolve));
        slowAnswered = true;
        return json(res, 200, reply(111));
      }
      return json(res, 200, reply(body.from === 0 ? 1 : 222));
    });
  });
  after(async () => server?.close());

  const app = appPerSuite({ window: [1280, 900] });

  test('connects to the loopback peer', async () => {
    const { browser } = app();
    await connect(browser, server.url.replace(/\/$/, ''));
    await freshForm(browser, 'logs');
  });

  const FAILURES: Array<[string, SearchMode, RegExp]> = [
    ['an ok reply that is not JSON', 'html', /^Invalid cluster response$/],
    ['a 502 whose body is a page', 'bad-gateway', /^<h1>502 Bad Gateway<\/h1>$/],
    ['a connection dropped before the reply', 'drop', /\S/],
  ];
  for (const [name, failing, message] of FAILURES) {
    test(`${name} shows its message and keeps the form`, async () => {
      const { browser } = app();
      mode = 'ok';
      assert.equal(totalOf(await runSearch(browser)), 1);
      mode = failing;
      const outcome = await runSearch(browser);
      assert.match(outcome.error ?? '', message);
      assert.equal(outcome.title, null);
      assert.equal(await browser.$('#index-input').getValue(), 'logs');
    });
  }

  test('an older reply arriving after a newer search does not replace its results', async () => {
    const { browser } = app();
    mode = 'slow-first';
    slowAnswered = false;
    await browser.execute(`document.getElementById('btn-search').click()`);
    await waitFor('the first search to reach the peer', () => releaseSlow !== null, 10000);
    // The page controls stay active while a search runs.
    const outcome = await runSearch(browser, '.search-toolbar__next');
    assert.equal(totalOf(outcome), 222);
    releaseSlow!();
    releaseSlow = null;
    await waitFor('the older reply to be sent', () => slowAnswered, 5000);
    // The late reply is read and dropped; the button stays enabled and the newer results stay.
    const settled = await waitFor('the page to settle', async () => {
      const now = await readResults(browser);
      return (await browser.$('#btn-search').isEnabled()) ? now : undefined;
    });
    assert.equal(totalOf(settled), 222);
    assert.equal(await browser.$('#page-input').getValue(), '2');
  });

  test('a cluster that has gone away fails the search with the transport\'s message', async () => {
    const { browser } = app();
    mode = 'ok';
    await server.close();
    const outcome = await runSearch(browser);
    assert.match(outcome.error ?? '', /connect|refused|Couldn't/i);
    assert.equal(await browser.$('#index-input').getValue(), 'logs');
  });
});
