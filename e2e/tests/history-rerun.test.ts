// The history view and the re-run after connecting, in the real app against a real OpenSearch
// node and a real Elasticsearch node: the query on screen follows a switch of cluster, a PUT
// does not; a restart with empty forms brings back and runs the newest entry; a first
// connection with a filled form restores nothing; entries applied while not connected; hostile
// stored lists.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, matrixClusters, reportedRoot, sleep, waitFor, type Browser } from '../lib/index.js';
import { runSearch, totalOf, typeIndex } from './constructor-page.js';
import { clusterDelete, clusterGet, composeRequest, enterHost, execRequest, openDirect, openTab, pointerClick, readStores } from './directPage.js';

// A heavy suite: one OpenSearch and one Elasticsearch cluster (the newest of each that runs).
const pick = (product: string) => matrixClusters('perProduct', (c) => c.product === product)[0]?.url;
const OS_URL = pick('opensearch');
const ES_URL = pick('elasticsearch');
const os = () => OS_URL!;
const es = () => ES_URL!;

const directState = (browser: Browser) =>
  // (A result member named "error" would be taken by the WebDriver client for a failure.)
  readStores<{ url: string; method: string; data: { cluster_name?: string } | null; errorKey: string | null; executing: boolean }>(
    browser,
    `(s => ({ url: s.query.direct_url, method: s.query.direct_query_type, data: s.resultData ?? null, errorKey: s.resultErrorKey, executing: s.executing }))(pinia._s.get('direct-query'))`,
  );

const historyOf = (browser: Browser, host: string) =>
  browser.execute(`return JSON.parse(localStorage.getItem(arguments[0]) ?? 'null');`, `vaq_${host}`) as Promise<Array<Record<string, unknown>> | null>;

/** Connects through the bar and waits until the connection (and what follows it) has settled. */
async function switchTo(browser: Browser, url: string, product: RegExp) {
  await enterHost(browser, url, product);
  // The host is set before what follows the connect (the catalog, then the re-run) has started:
  // until the connection store stops settling, "not executing" may only mean "not yet".
  await waitFor(
    'the connection to settle',
    async () => readStores<boolean>(browser, `(c => c.host === arguments[0] && !c.settling)(pinia._s.get('connection'))`, url),
    20000,
  );
  await waitFor('re-runs to end', async () => !(await directState(browser)).executing && !(await readStores<boolean>(browser, `pinia._s.get('constructor').searching`)), 20000);
}

describe('history and re-running across two clusters', { skip: OS_URL && ES_URL ? false : 'needs a running OpenSearch and Elasticsearch test cluster' }, () => {
  const app = appPerSuite({ window: [1400, 1000] });

  test('the query on screen follows a switch of cluster; a PUT is cleared and not sent', async () => {
    const { browser } = app();
    await enterHost(browser, os(), /^Version: OpenSearch /);

    // A constructor search on the first cluster, through the constructor view.
    await openTab(browser, 'constructor');
    await typeIndex(browser, 'products');
    assert.equal(totalOf(await runSearch(browser)), 60);
    assert.equal((await historyOf(browser, os()))?.[0]?.type, 'constructor');

    // A direct GET on the first cluster, then the switch while it is on screen.
    await openDirect(browser);
    await composeRequest(browser, 'GET', '_cluster/health');
    assert.equal((await execRequest(browser)).succeeded, true);
    assert.equal((await directState(browser)).data?.cluster_name, (await reportedRoot(os())).clusterName);
    await switchTo(browser, es(), /^Version: Elasticsearch /);
    const rerun = await directState(browser);
    assert.equal(rerun.data?.cluster_name, (await reportedRoot(es())).clusterName, JSON.stringify(rerun));
    assert.equal((await historyOf(browser, es()))?.[0]?.direct_url, '_cluster/health');

    // The constructor on screen re-runs its search against the new cluster.
    await openTab(browser, 'constructor');
    await switchTo(browser, os(), /^Version: OpenSearch /);
    await openTab(browser, 'constructor');
    await switchTo(browser, es(), /^Version: Elasticsearch /);
    // The re-run starts once the connection is made and records its entry when the reply is in.
    await waitFor('the search to run on the second cluster', async () => (await historyOf(browser, es()))?.[0]?.type === 'constructor' || undefined, 10000);

    // A PUT on screen: the old result is cleared and nothing is sent to the new cluster.
    const index = `zt-history-put-${Date.now()}`;
    await openDirect(browser);
    await composeRequest(browser, 'GET', '_cluster/health');
    assert.equal((await execRequest(browser)).succeeded, true);
    await composeRequest(browser, 'PUT', index);
    await switchTo(browser, os(), /^Version: OpenSearch /);
    const put = await directState(browser);
    assert.deepEqual([put.method, put.url, put.data, put.errorKey], ['PUT', index, null, null]);
    assert.equal(clusterGet(`${os()}/${index}`).status, 404);
    assert.equal(await browser.$('[data-testid="direct-response"]').isExisting(), false);
  });

  test('a restart with empty forms puts back the newest entry of the last host, runs it and opens its view', async () => {
    const { browser } = app();
    // Make a direct GET the newest entry of the cluster connected last.
    await openDirect(browser);
    await composeRequest(browser, 'GET', '_cat/indices?format=json');
    assert.equal((await execRequest(browser)).succeeded, true);
    await openTab(browser, 'compare');
    await app().restart();
    await waitFor('the entry to come back and run', async () => {
      const s = await directState(browser);
      return s.url === '_cat/indices?format=json' && Array.isArray(s.data);
    }, 30000);
    assert.equal(await browser.execute('return location.hash'), '#/direct');
  });

  test('a first connection with a filled form restores nothing; entries apply while not connected; hostile entries show as text', async () => {
    const { browser } = app();
    // Start without a last host, with a hostile list stored for a host.
    await browser.execute(
      `localStorage.removeItem('last_host');
       localStorage.setItem('vaq_http://zt-nowhere:1', JSON.stringify([
         { type: 'direct', direct_query_type: 'GET', direct_index: '', direct_url: '<img src=x onerror="window.__pwned=1">', direct_query: '', direct_query_variables: [] },
         'junk', { type: 'other' }, null,
       ]));`,
    );
    await app().restart();
    await openTab(browser, 'history');
    assert.equal(await browser.$('.history-view__status').getText(), 'Enter a cluster URL and connect to see query history.');

    // The list follows the host text as it is typed, before any connection.
    await browser.$('[data-testid="host-input"]').setValue('http://zt-nowhere:1');
    await waitFor('the typed host’s list', async () => (await browser.$$('[data-testid="history-entry"]').length) === 1, 10000);
    assert.equal(await browser.$('.history-view__title').getText(), '<img src=x onerror="window.__pwned=1">');
    assert.equal(await browser.$('.history-view img').isExisting(), false);

    // Applying it while not connected: the direct view shows "Not connected".
    await browser.$('[data-testid="history-entry"]').click();
    await waitFor('the direct view', async () => (await browser.execute('return location.hash')) === '#/direct', 5000);
    await waitFor('the refusal', async () => (await directState(browser)).errorKey === 'connection.notConnected', 5000);
    assert.equal(await browser.$('[data-testid="direct-response"] .results-viewer__error').getText(), 'Not connected');
    assert.equal(await browser.execute('return window.__pwned ?? null'), null);

    // A first connection while the direct form holds a request: nothing is restored or run.
    await composeRequest(browser, 'POST', 'customers/_search', '{"size":0}');
    await enterHost(browser, os(), /^Version: OpenSearch /);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const after = await directState(browser);
    assert.deepEqual([after.method, after.url, after.data], ['POST', 'customers/_search', null]);
    assert.equal(await browser.execute('return location.hash'), '#/direct');
  });

  test('a POST that adds a document is sent only by Exec: not at a restart, not by a history click, not after a switch', async () => {
    const { browser } = app();
    const index = `zt-history-post-${Date.now()}`;
    const url = `${index}/_doc?refresh=true`;
    const count = () => {
      const reply = clusterGet(`${os()}/${index}/_count`);
      return reply.status === 200 ? (JSON.parse(reply.body) as { count: number }).count : -1;
    };
    try {
      await switchTo(browser, os(), /^Version: OpenSearch /);
      await openDirect(browser);
      await composeRequest(browser, 'POST', url, '{"n":1}');
      assert.equal((await execRequest(browser)).succeeded, true);
      assert.equal(count(), 1);

      // The restart puts the entry back on screen and leaves it waiting for Exec.
      await openTab(browser, 'compare');
      await app().restart();
      await waitFor('the entry to come back', async () => (await directState(browser)).url === url, 30000);
      // The store holds the entry before the route has changed: the direct view's code is loaded on the way.
      await waitFor('the direct view', async () => (await browser.execute('return location.hash')) === '#/direct', 10000);
      await sleep(3000);
      assert.equal(count(), 1, 'the restart sent the POST again');
      assert.deepEqual(await directState(browser), { url, method: 'POST', data: null, errorKey: null, executing: false });

      // A click on the entry in the history view.
      await openTab(browser, 'history');
      await pointerClick(browser, '[data-testid="history-entry"]');
      await waitFor('the direct view', async () => (await browser.execute('return location.hash')) === '#/direct', 5000);
      await sleep(2000);
      assert.equal(count(), 1, 'the history click sent the POST again');

      // A switch of cluster with the POST on screen sends nothing to the new cluster.
      await switchTo(browser, es(), /^Version: Elasticsearch /);
      await sleep(2000);
      assert.equal(clusterGet(`${es()}/${index}`).status, 404);
      assert.equal((await directState(browser)).url, url);
    } finally {
      clusterDelete(`${os()}/${index}`);
      clusterDelete(`${es()}/${index}`);
    }
  });
});
