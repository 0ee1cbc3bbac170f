// The direct query and the history as a person uses them, with the mouse and the keyboard only:
// a request typed and run with Exec (a search shown as hits, a _cat table shown as its text), and
// history entries clicked: a read is put back and run, a write is put back and waits for Exec.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, reportedRoot, sleep, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { chord, click, Key, type, typeInto } from '../lib/pointer.js';
import { clusterDelete, clusterGet } from './directPage.js';
import { elementShowing, openView, readableText, useCluster } from './person-path-page.js';

const REQUEST = '[data-testid="direct-request"]';
const METHOD = '[data-testid="direct-method"]';
const URL_FIELD = '[data-testid="direct-url"]';
const BODY = '[data-testid="direct-body"]';
const EXEC = '[data-testid="direct-exec"]';
const RESPONSE = '[data-testid="direct-response"]';

/** Fills method, path and body of the direct query's editor by clicks and typing. */
async function composeByHand(browser: Browser, method: string, path: string, body = ''): Promise<void> {
  await openView(browser, 'direct', REQUEST);
  await click(browser, `${REQUEST} button[data-tab="editor"]`);
  await typeInto(browser, URL_FIELD, path);
  // The method list comes just before the path: Shift+Tab reaches it, typing picks the method.
  await chord(browser, Key.Shift, Key.Tab);
  await type(browser, method);
  await waitFor(`the method ${method}`, async () => (await browser.$(METHOD).getValue()) === method, 5000);
  await typeInto(browser, BODY, body);
}

/** Presses Exec and waits until the run has ended and the response area shows what `done` wants. */
async function execAndRead(browser: Browser, what: string, done: (shown: string) => boolean, timeoutMs = 20000): Promise<string> {
  await click(browser, EXEC);
  let shown = '';
  return waitFor(
    what,
    async () => {
      if (!(await browser.$(EXEC).isEnabled())) return undefined;
      shown = await readableText(browser, RESPONSE);
      return done(shown) ? shown : undefined;
    },
    timeoutMs,
  ).catch((e) => {
    throw new Error(`${(e as Error).message}; the response area shows ${JSON.stringify(shown.slice(0, 600))}`);
  });
}

/** The line _cat/indices writes for an index of this cluster: health, status, name and the index's own uuid. */
function catLine(cluster: MatrixCluster, index: string): RegExp {
  const uuid = clusterGet(`${cluster.url}/_cat/indices/${index}?h=uuid`).body.trim();
  assert.match(uuid, /^[\w-]{10,}$/, `the uuid of ${index}`);
  return new RegExp(`^\\s*(green|yellow|red)\\s+open\\s+${index}\\s+${uuid}\\s+\\d`, 'm');
}

describe("the person's path through the direct query and the history", () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'a search and then _cat/indices typed and run with Exec: hits, then the table as text', async (cluster) => {
    const { browser } = app();
    await useCluster(browser, cluster);
    await composeByHand(browser, 'POST', 'products/_search', '{"query":{"term":{"category":"toys"}}}');
    const hits = await execAndRead(browser, 'the hits of the search', (s) => /Results: \d+/.test(s) || /error/i.test(s));
    assert.match(hits, /Results: 12\b/);
    assert.match(hits, /"category": "toys"/);

    await composeByHand(browser, 'GET', '_cat/indices');
    const products = catLine(cluster, 'products');
    const table = await execAndRead(browser, 'the _cat table', (s) => !/Results: 12\b/.test(s) && s.trim() !== '');
    assert.doesNotMatch(table, /JSON Parse error|Unexpected identifier/);
    assert.match(table, products, 'the products line as the cluster wrote it');
    assert.match(table, catLine(cluster, 'customers'));
  });

  testOnClusters('perProduct', 'history: a read is put back and run, a constructor search too, a write is put back and waits', async (cluster) => {
    const { browser } = app();
    const index = `zt-person-path-${cluster.id}-${Date.now()}`;
    try {
      await useCluster(browser, cluster);
      const root = await reportedRoot(cluster.url);

      // A constructor search on products, then one on customers that stays on screen.
      await openView(browser, 'constructor', '#queryForm');
      for (const [name, total] of [['products', 60], ['customers', 25]] as const) {
        await typeInto(browser, '#index-input', name);
        await click(browser, '#btn-search');
        await waitFor(`Results: ${total}`, async () => (await readableText(browser, '#queryForm .results-viewer__title')) === `Results: ${total}`, 20000);
      }

      // Direct reads, then a write the person asks for: an index and one document in it.
      await composeByHand(browser, 'GET', '_cluster/health');
      await execAndRead(browser, 'the health', (s) => s.includes(`"cluster_name": "${root.clusterName}"`));
      await composeByHand(browser, 'POST', 'products/_search', '{"query":{"term":{"category":"toys"}}}');
      await execAndRead(browser, 'the hits', (s) => /Results: 12\b/.test(s));
      await composeByHand(browser, 'PUT', index, '{"settings":{"number_of_replicas":0}}');
      await execAndRead(browser, 'the index created', (s) => s.includes('"acknowledged": true'));
      await composeByHand(browser, 'POST', `${index}/_doc?refresh=true`, '{"n":1}');
      await execAndRead(browser, 'the document created', (s) => s.includes('"result": "created"'));
      const count = () => JSON.parse(clusterGet(`${cluster.url}/${index}/_count`).body).count as number;
      assert.equal(count(), 1);

      // A read from the history: put back into the direct view and run at once.
      await openView(browser, 'history', '.history-view');
      await click(browser, await elementShowing(browser, '.history-view__title', '_cluster/health'));
      await browser.$(REQUEST).waitForDisplayed({ timeout: 10000 });
      await waitFor('the health request run again', async () => {
        const shown = await readableText(browser, RESPONSE);
        return shown.includes(`"cluster_name": "${root.clusterName}"`) && !/Results: 12\b/.test(shown);
      }, 20000);
      await click(browser, `${REQUEST} button[data-tab="editor"]`);
      assert.equal(await browser.$(URL_FIELD).getValue(), '_cluster/health');

      // The constructor entry of products: its view with the form put back and searched.
      await openView(browser, 'history', '.history-view');
      await click(browser, await elementShowing(browser, '.history-view__title', 'products'));
      await browser.$('#queryForm').waitForDisplayed({ timeout: 10000 });
      await waitFor('the products search run again', async () => (await readableText(browser, '#queryForm .results-viewer__title')) === 'Results: 60', 20000);
      assert.equal(await browser.$('#index-input').getValue(), 'products');

      // The write: put back with its method and path, and not sent again.
      await openView(browser, 'history', '.history-view');
      await click(browser, await elementShowing(browser, '.history-view__title', `${index}/_doc?refresh=true`));
      await browser.$(REQUEST).waitForDisplayed({ timeout: 10000 });
      await click(browser, `${REQUEST} button[data-tab="editor"]`);
      await waitFor('the write put back', async () => (await browser.$(URL_FIELD).getValue()) === `${index}/_doc?refresh=true`, 5000);
      assert.equal(await browser.$(METHOD).getValue(), 'POST');
      assert.equal(await browser.$(EXEC).isEnabled(), true, 'Exec waits for the person');
      // Nothing on screen announces a request that is not sent: give a run that should not
      // happen the time it would take, then count the documents.
      await sleep(2000);
      assert.equal(count(), 1, 'the write was not sent again');
      assert.doesNotMatch(await readableText(browser, RESPONSE), /"result": "created"/);
    } finally {
      clusterDelete(`${cluster.url}/${index}`);
    }
  });
});
