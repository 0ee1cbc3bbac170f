// One document opened from a hit card and from a table row, edited, raced by another write, and
// deleted, on every cluster of the matrix; then a read-only host refusing the edit and the delete.
// Pointer and keys only; what the dialog shows is read from the screen, the effect from the cluster.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { click, Key, press, typeInto, waitForText } from '../lib/pointer.js';
import { readableText, useCluster } from './person-path-page.js';
import { composeByHand, execUntilShown, RESPONSE } from './results-answers-page.js';

const DIALOG = '[data-testid="document-dialog"]';
const NOTICE = `${DIALOG} [data-testid="document-notice"]`;
const EDITOR = `${DIALOG} [data-testid="document-editor"]`;
const button = (name: string) => `${DIALOG} [data-testid="document-${name}"]`;
const SWITCH = '[data-testid="readonly-toggle"]';

interface Reply {
  status: number;
  text: string;
}

/** A request straight to the cluster: the test's own setup, races and checks. */
async function clusterRequest(method: string, url: string, body?: string): Promise<Reply> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body,
    signal: AbortSignal.timeout(20000),
  });
  return { status: response.status, text: await response.text() };
}

async function storedDocument(cluster: MatrixCluster, index: string, id: string, routing?: string): Promise<{ status: number; text: string; reply: Record<string, unknown> }> {
  const reply = await clusterRequest('GET', `${cluster.url}/${index}/_doc/${id}${routing ? `?routing=${routing}` : ''}`);
  return { ...reply, reply: JSON.parse(reply.text) as Record<string, unknown> };
}

/** A fresh index of the test's own: a, b, and r stored with a routing value. */
async function seed(cluster: MatrixCluster, index: string): Promise<void> {
  const created = await clusterRequest('PUT', `${cluster.url}/${index}`, '{"settings":{"number_of_replicas":0}}');
  assert.equal(created.status, 200, created.text);
  for (const [id, routing, source] of [
    ['a', '', '{"name":"alpha","n":1}'],
    ['b', '', '{"name":"beta","n":2}'],
    ['r', 'u1', '{"name":"routed","n":3}'],
  ]) {
    const put = await clusterRequest('PUT', `${cluster.url}/${index}/_doc/${id}?refresh=true${routing ? `&routing=${routing}` : ''}`, source);
    assert.ok(put.status === 201 || put.status === 200, put.text);
  }
}

async function searchByHand(browser: Browser, index: string, shown: string): Promise<void> {
  await composeByHand(browser, 'POST', `${index}/_search`, '{"query":{"match_all":{}},"sort":[{"n":"asc"}]}');
  await execUntilShown(browser, shown);
}

async function chooseView(browser: Browser, view: 'hits' | 'table'): Promise<void> {
  await click(browser, `${RESPONSE} .results-viewer__view[data-view="${view}"]`);
  await waitFor(`the ${view} view`, async () => (await browser.$(`${RESPONSE} .results-viewer__view[data-view="${view}"]`).getAttribute('aria-pressed')) === 'true', 5000);
}

/** Waits until the dialog shows the document and reads its facts. */
async function dialogFacts(browser: Browser): Promise<Record<'index' | 'id' | 'version' | 'seq-no' | 'primary-term', string>> {
  await waitFor('the document shown', async () => (await browser.$(DIALOG).getAttribute('data-phase')) === 'shown', 20000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; the dialog shows ${JSON.stringify(await readableText(browser, DIALOG))}`);
  });
  const read = async (name: string) => (await readableText(browser, `${DIALOG} [data-testid="document-${name}"]`)).trim();
  return { index: await read('index'), id: await read('id'), version: await read('version'), 'seq-no': await read('seq-no'), 'primary-term': await read('primary-term') };
}

function expectedFacts(index: string, id: string, stored: Record<string, unknown>) {
  return { index, id, version: String(stored._version), 'seq-no': String(stored._seq_no), 'primary-term': String(stored._primary_term) };
}

async function dialogClosed(browser: Browser): Promise<void> {
  await waitFor('the dialog closed', async () => !(await browser.$(DIALOG).isExisting()), 5000);
}

describe('one document', () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'opened from a card and a table row, edited, refused after a racing write, and deleted', async (cluster) => {
    const { browser } = app();
    const index = `document-${cluster.id}-${Date.now()}`;
    try {
      await seed(cluster, index);
      await useCluster(browser, cluster);
      await searchByHand(browser, index, `${RESPONSE} [data-testid="document-open"]`);
      await chooseView(browser, 'hits');

      // From the third card: the routed document, read with its routing.
      await click(browser, `${RESPONSE} .hits-grid__card[data-result-pos="2"] [data-testid="document-open"]`);
      const routed = await storedDocument(cluster, index, 'r', 'u1');
      assert.deepEqual(await dialogFacts(browser), expectedFacts(index, 'r', routed.reply));
      assert.match(await readableText(browser, `${DIALOG} [data-testid="document-tree"]`), /routed/);
      await press(browser, Key.Escape);
      await dialogClosed(browser);
      // The focus is back on the card's Open button: Enter opens the document again.
      await press(browser, Key.Enter);
      assert.equal((await dialogFacts(browser)).id, 'r');
      await press(browser, Key.Escape);
      await dialogClosed(browser);

      // From the first table row.
      await chooseView(browser, 'table');
      await click(browser, `${RESPONSE} tbody tr[data-row] [data-testid="document-open"]`);
      let stored = await storedDocument(cluster, index, 'a');
      assert.deepEqual(await dialogFacts(browser), expectedFacts(index, 'a', stored.reply));

      // Edited and saved: the cluster holds the text as typed, a number beyond 2^53 included.
      await click(browser, button('edit'));
      await browser.$(EDITOR).waitForDisplayed({ timeout: 5000 });
      assert.equal(await browser.$(EDITOR).getValue(), '{\n  "name": "alpha",\n  "n": 1\n}');
      await typeInto(browser, EDITOR, '{"name":"alpha two","n":9007199254740993}');
      await click(browser, button('save'));
      await waitForText(browser, NOTICE, /^Saved as version 2\.$/);
      stored = await storedDocument(cluster, index, 'a');
      assert.match(stored.text, /"_source":\{"name":"alpha two","n":9007199254740993\}/);
      assert.deepEqual(await dialogFacts(browser), expectedFacts(index, 'a', stored.reply));

      // Another write lands after the document was read: the save is refused and loses nothing.
      await click(browser, button('edit'));
      await browser.$(EDITOR).waitForDisplayed({ timeout: 5000 });
      const other = await clusterRequest('PUT', `${cluster.url}/${index}/_doc/a?refresh=true`, '{"name":"written elsewhere","n":5}');
      assert.equal(other.status, 200, other.text);
      await typeInto(browser, EDITOR, '{"name":"mine","n":6}');
      await click(browser, button('save'));
      await waitForText(browser, NOTICE, /changed on the cluster since it was opened/);
      assert.equal(await browser.$(EDITOR).getValue(), '{"name":"mine","n":6}', 'the typed text stays');
      stored = await storedDocument(cluster, index, 'a');
      assert.match(stored.text, /"_source":\{"name":"written elsewhere","n":5\}/);

      // Reload shows the other write; delete asks, naming index and id, then deletes.
      await click(browser, button('cancel'));
      await click(browser, button('reload'));
      assert.deepEqual(await dialogFacts(browser), expectedFacts(index, 'a', stored.reply));
      assert.match(await readableText(browser, `${DIALOG} [data-testid="document-tree"]`), /written elsewhere/);
      await click(browser, button('delete'));
      assert.equal(
        (await readableText(browser, button('delete-question'))).trim(),
        `Delete the document «a» from the index «${index}»? This cannot be undone.`,
      );
      assert.equal((await storedDocument(cluster, index, 'a')).status, 200, 'nothing deleted while asking');
      await click(browser, button('delete-confirm'));
      await waitForText(browser, NOTICE, new RegExp(`^The document «a» was deleted from the index «${index}»\\.$`));
      assert.equal((await storedDocument(cluster, index, 'a')).status, 404);
      await click(browser, button('close'));
      await dialogClosed(browser);
    } finally {
      await clusterRequest('DELETE', `${cluster.url}/${index}`);
    }
  });

  testOnClusters('all', 'a read-only host opens the document but refuses its edit and its delete', async (cluster) => {
    const { browser } = app();
    const index = `document-ro-${cluster.id}-${Date.now()}`;
    const toggleReadOnly = async (on: boolean) => {
      if (!(await browser.$('[data-testid="auth-panel"]').isExisting())) await click(browser, '[data-testid="auth-toggle"]');
      await browser.$(SWITCH).waitForDisplayed({ timeout: 5000 });
      if ((await browser.$(SWITCH).getAttribute('aria-checked')) !== String(on)) await click(browser, SWITCH);
      await waitFor(`Read-only ${on}`, async () => (await browser.$(SWITCH).getAttribute('aria-checked')) === String(on), 5000);
      await press(browser, Key.Escape);
    };
    try {
      await seed(cluster, index);
      await useCluster(browser, cluster);
      await toggleReadOnly(true);
      await searchByHand(browser, index, `${RESPONSE} [data-testid="document-open"]`);
      await chooseView(browser, 'hits');
      await click(browser, `${RESPONSE} .hits-grid__card[data-result-pos="1"] [data-testid="document-open"]`);
      const stored = await storedDocument(cluster, index, 'b');
      assert.deepEqual(await dialogFacts(browser), expectedFacts(index, 'b', stored.reply));

      for (const [action, method] of [['edit', 'PUT'], ['delete', 'DELETE']]) {
        await click(browser, button(action));
        await waitForText(browser, NOTICE, new RegExp(`^Not sent: «[^»]+» is read-only, and a ${method} request may change data\\. `));
        assert.equal(await browser.$(EDITOR).isExisting(), false, 'no editor');
        assert.equal(await browser.$(button('delete-question')).isExisting(), false, 'no question');
      }
      assert.equal((await storedDocument(cluster, index, 'b')).text, stored.text, 'the document is as it was');
      await click(browser, button('close'));
      await dialogClosed(browser);
    } finally {
      await toggleReadOnly(false).catch(() => {});
      await clusterRequest('DELETE', `${cluster.url}/${index}`);
    }
  });
});
