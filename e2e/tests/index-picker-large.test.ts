// The constructor's index picker with a catalog of thousands of indexes, in the real app: the
// list opens with its first names, a wheel turned over it brings later names in, and an index
// far down the catalog is found by typing part of its name and picked with the pointer. The
// catalog comes from a loopback server of the test (it answers `_alias` like a cluster), so the
// shared test clusters keep their indexes as other suites count them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, connect, startHttpServer, waitFor, type Browser, type TestServer } from '../lib/index.js';
import { click, type } from '../lib/pointer.js';

const INDEXES = 3000;
const nameOf = (i: number) => `logs-${String(i).padStart(5, '0')}`;

function aliasReply(): string {
  const reply: Record<string, { aliases: Record<string, object> }> = {};
  for (let i = 0; i < INDEXES; i++) reply[nameOf(i)] = { aliases: i % 500 === 0 ? { [`view-${i}`]: {} } : {} };
  return JSON.stringify(reply);
}

const picks = (browser: Browser) =>
  browser.execute(`return [...document.querySelectorAll('[data-testid="index-list"] .index-suggestions__pick')].map((a) => a.dataset.name)`) as Promise<string[]>;

describe('index picker with a large catalog', () => {
  let server: TestServer;
  const app = appPerSuite({ window: [1400, 900] });
  before(async () => {
    const aliases = aliasReply();
    server = await startHttpServer((req, res) => {
      const path = new URL(req.url ?? '/', 'http://x').pathname;
      const send = (status: number, body: string) => {
        res.writeHead(status, { 'content-type': 'application/json' });
        res.end(body);
      };
      if (path === '/') return send(200, JSON.stringify({ cluster_name: 'many', version: { number: '2.19.6', distribution: 'opensearch' } }));
      if (path === '/_alias') return send(200, aliases);
      if (path.endsWith('/_mapping')) {
        const index = decodeURIComponent(path.split('/')[1]);
        return send(200, JSON.stringify({ [index]: { mappings: { properties: { message: { type: 'text' } } } } }));
      }
      return send(404, JSON.stringify({ error: { type: 'resource_not_found_exception' }, status: 404 }));
    });
  });
  after(async () => {
    await server?.close();
  });

  test('opens with the first names, brings more in on a wheel turn, and picks a far index found by typing', async () => {
    const { browser } = app();
    await connect(browser, server.url);
    const first = await waitFor('the index list', async () => {
      const names = await picks(browser);
      return names.length > 0 ? names : undefined;
    }, 30000);
    assert.equal(first[0], 'view-0', 'the list starts with the first alias');
    assert.ok(!first.includes(nameOf(INDEXES - 1)), 'the last index waits until the list is scrolled or filtered');

    const box = await browser.$('[data-testid="index-list"] .index-suggestions__box');
    for (let turn = 0; turn < 4; turn++) {
      await browser.action('wheel').scroll({ origin: box, deltaY: 2000, duration: 100 }).perform();
      await browser.pause(150);
    }
    const scrolled = await waitFor('later names after the wheel', async () => {
      const names = await picks(browser);
      return names.length > first.length ? names : undefined;
    }, 10000);
    assert.deepEqual(scrolled.slice(0, first.length), first, 'the names already shown stay in their places');

    const far = nameOf(2987);
    await click(browser, '#index-input');
    await type(browser, '0298');
    await waitFor('the filtered list', async () => ((await picks(browser)).includes(far) ? true : undefined), 10000);
    await click(browser, `[data-testid="index-list"] .index-suggestions__pick[data-name="${far}"]`);
    await waitFor('the index chosen', async () => ((await browser.$('#index-input').getValue()) === far ? true : undefined), 10000);
    await waitFor('the list closed', async () => ((await browser.$('[data-testid="index-list"]').isExisting()) ? undefined : true), 10000);
  });
});
