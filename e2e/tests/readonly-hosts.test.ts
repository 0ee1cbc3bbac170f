// A host marked read-only, as a person uses it with the mouse and the keyboard only: the switch in
// the authentication panel, then a DELETE, a PUT and a POST _delete_by_query typed into the direct
// query and refused with the message while the cluster keeps its data, a search that goes through,
// the mark in the bar, and the switch still on after a restart.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appPerSuite, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { chord, click, Key, type, typeInto } from '../lib/pointer.js';
import { clusterDelete, clusterGet } from './directPage.js';
import { openView, readableText, useCluster } from './person-path-page.js';

const REQUEST = '[data-testid="direct-request"]';
const METHOD = '[data-testid="direct-method"]';
const URL_FIELD = '[data-testid="direct-url"]';
const BODY = '[data-testid="direct-body"]';
const EXEC = '[data-testid="direct-exec"]';
const RESPONSE = '[data-testid="direct-response"]';
const SWITCH = '[data-testid="readonly-toggle"]';
const MARK = '[data-testid="readonly-mark"]';

/** A request straight to the cluster, for the test's own index. */
function clusterSend(method: string, url: string, body: string): void {
  execFileSync('curl', ['-sS', '-o', '/dev/null', '-X', method, '-H', 'Content-Type: application/json', '--data-binary', body, url]);
}

function documentCount(cluster: MatrixCluster, index: string): number | null {
  const reply = clusterGet(`${cluster.url}/${index}/_count`);
  return reply.status === 200 ? (JSON.parse(reply.body).count as number) : null;
}

async function compose(browser: Browser, method: string, path: string, body = ''): Promise<void> {
  await openView(browser, 'direct', REQUEST);
  await click(browser, `${REQUEST} button[data-tab="editor"]`);
  await typeInto(browser, URL_FIELD, path);
  // The method list comes just before the path: Shift+Tab reaches it, typing picks the method.
  await chord(browser, Key.Shift, Key.Tab);
  await type(browser, method);
  await waitFor(`the method ${method}`, async () => (await browser.$(METHOD).getValue()) === method, 5000);
  await typeInto(browser, BODY, body);
}

async function execAndRead(browser: Browser, what: string, done: (shown: string) => boolean): Promise<string> {
  const before = await readableText(browser, RESPONSE);
  await click(browser, EXEC);
  let shown = '';
  return waitFor(
    what,
    async () => {
      if (!(await browser.$(EXEC).isEnabled())) return undefined;
      shown = await readableText(browser, RESPONSE);
      return shown !== before && done(shown) ? shown : undefined;
    },
    20000,
  ).catch((e) => {
    throw new Error(`${(e as Error).message}; the response area shows ${JSON.stringify(shown.slice(0, 600))}`);
  });
}

/** Opens the authentication panel with the lock, unless it is open, and reads the switch. */
async function switchState(browser: Browser): Promise<string | null> {
  if (!(await browser.$('[data-testid="auth-panel"]').isExisting())) await click(browser, '[data-testid="auth-toggle"]');
  await browser.$(SWITCH).waitForDisplayed({ timeout: 5000 });
  return browser.$(SWITCH).getAttribute('aria-checked');
}

const refusal = (method: string) => new RegExp(`^Not sent: «[^»]+» is read-only, and a ${method} request may change data$`, 'm');

describe('read-only hosts', () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'with Read-only on, a DELETE, a PUT and a POST _delete_by_query are refused and a search goes through; the switch outlives a restart', async (cluster) => {
    const { browser } = app();
    const index = `readonly-${cluster.id}-${Date.now()}`;
    try {
      clusterSend('PUT', `${cluster.url}/${index}`, '{"settings":{"number_of_replicas":0}}');
      clusterSend('POST', `${cluster.url}/${index}/_doc/1?refresh=true`, '{"n":1}');
      assert.equal(documentCount(cluster, index), 1, 'the test index with its one document');

      await useCluster(browser, cluster);
      assert.equal(await browser.$(MARK).isExisting(), false, 'no mark before the switch');
      assert.equal(await switchState(browser), 'false');
      await click(browser, SWITCH);
      await waitFor('the switch on', async () => (await browser.$(SWITCH).getAttribute('aria-checked')) === 'true', 5000);
      await browser.$(MARK).waitForDisplayed({ timeout: 5000 });
      assert.equal(await browser.$(MARK).getAttribute('aria-label'), 'Read-only host');

      for (const [method, path, body] of [
        ['DELETE', index, ''],
        ['PUT', `${index}/_doc/2?refresh=true`, '{"n":2}'],
        ['POST', `${index}/_delete_by_query?refresh=true`, '{"query":{"match_all":{}}}'],
      ]) {
        await compose(browser, method, path, body);
        const shown = await execAndRead(browser, `the ${method} refused`, (s) => /Not sent/.test(s) || /"(acknowledged|result|deleted)"/.test(s));
        assert.match(shown, refusal(method));
      }
      assert.equal(documentCount(cluster, index), 1, 'the index and its one document are still there');

      await compose(browser, 'POST', `${index}/_search`, '{"query":{"match_all":{}}}');
      const hits = await execAndRead(browser, 'the search', (s) => /Results: \d+/.test(s) || /Not sent/.test(s));
      assert.match(hits, /Results: 1\b/);

      await app().restart();
      await useCluster(browser, cluster);
      await browser.$(MARK).waitForDisplayed({ timeout: 10000 });
      assert.equal(await switchState(browser), 'true', 'the switch is still on after a restart');
    } finally {
      clusterDelete(`${cluster.url}/${index}`);
    }
  });
});
