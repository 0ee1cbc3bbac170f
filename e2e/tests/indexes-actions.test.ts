// The Indexes view as a person uses it, with the mouse and the keyboard only: an index created by
// typing its name and settings, seen in the table, closed, opened and refreshed from its row's
// menu, and deleted after a wrong name (nothing deleted) and then the right one. Every effect is
// checked through the cluster itself.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { click, Key, press, type, typeInto, waitForText } from '../lib/pointer.js';
import { openView, useCluster } from './person-path-page.js';

const VIEW = '[data-testid="indexes-view"]';

async function clusterRead(cluster: MatrixCluster, path: string): Promise<{ status: number; body: unknown }> {
  const response = await fetch(`${cluster.url}/${path}`, { signal: AbortSignal.timeout(20000) });
  const text = await response.text();
  return { status: response.status, body: text === '' ? null : JSON.parse(text) };
}

/** The index's status as the cluster reports it, or null when it does not exist. */
async function statusInCluster(cluster: MatrixCluster, name: string): Promise<string | null> {
  const { status, body } = await clusterRead(cluster, `_cat/indices/${name}?format=json&h=index,status&expand_wildcards=all`);
  if (status === 404) return null;
  assert.equal(status, 200);
  return ((body as Array<{ status: string }>)[0] ?? { status: null }).status;
}

/** Cleanup of a run that stopped halfway; the test's own setup, not the person's task. */
async function removeLeftover(cluster: MatrixCluster, name: string): Promise<void> {
  await fetch(`${cluster.url}/${name}?ignore_unavailable=true`, { method: 'DELETE', signal: AbortSignal.timeout(20000) });
}

const row = (name: string) => `[data-testid="index-row"][data-index="${name}"]`;

async function rowAction(browser: Browser, name: string, action: string): Promise<void> {
  await click(browser, `${row(name)} [data-testid="index-actions"]`);
  await click(browser, `[data-testid="index-action-${action}"]`);
}

async function waitForRowStatus(browser: Browser, name: string, status: 'open' | 'close'): Promise<void> {
  await waitFor(`${name} to show ${status} in the table`, async () => (await browser.$(row(name)).getAttribute('data-status')) === status, 20000);
}

describe("the person's path through the Indexes view", () => {
  const app = appPerSuite({ window: [1280, 1000] });

  testOnClusters('all', 'create, close, open, refresh and a typed delete act on the cluster', async (cluster) => {
    const { browser } = app();
    const name = `ixview-path-${cluster.id}`;
    await removeLeftover(cluster, name);
    try {
      await useCluster(browser, cluster);
      await openView(browser, 'indexes', VIEW);
      await browser.$('[data-testid="index-create"]').waitForDisplayed({ timeout: 30000 });

      // Created with automatic refresh off, so only the Refresh action makes a document searchable.
      await click(browser, '[data-testid="index-create"]');
      await typeInto(browser, '[data-testid="index-create-name"]', name);
      await typeInto(browser, '[data-testid="index-create-shards"]', '1');
      await typeInto(browser, '[data-testid="index-create-replicas"]', '0');
      await click(browser, '[data-testid="index-create-body"]');
      await type(browser, '{"settings": {"index": {"refresh_interval": "-1"}}}');
      await click(browser, '[data-testid="index-create-ok"]');
      await waitForText(browser, '[data-testid="index-outcome"] strong', /^Index created$/);
      await browser.$('[data-testid="index-create-dialog"]').waitForExist({ reverse: true, timeout: 20000 });
      await typeInto(browser, '[data-testid="index-filter"]', 'ixview-path-*');
      await browser.$(row(name)).waitForDisplayed({ timeout: 20000 });
      assert.equal(await statusInCluster(cluster, name), 'open');
      const settings = await clusterRead(cluster, `${name}/_settings`);
      const index = (settings.body as Record<string, { settings: { index: Record<string, string> } }>)[name].settings.index;
      assert.deepEqual([index.number_of_shards, index.number_of_replicas, index.refresh_interval], ['1', '0', '-1']);

      await rowAction(browser, name, 'close');
      await waitForRowStatus(browser, name, 'close');
      assert.equal(await statusInCluster(cluster, name), 'close');

      await rowAction(browser, name, 'open');
      await waitForRowStatus(browser, name, 'open');
      assert.equal(await statusInCluster(cluster, name), 'open');

      // A document written by the test is not counted until the index is refreshed.
      const put = await fetch(`${cluster.url}/${name}/_doc/1`, { method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: '{"t":1}', signal: AbortSignal.timeout(20000) });
      assert.ok(put.ok, `document write: HTTP ${put.status}`);
      assert.equal(((await clusterRead(cluster, `${name}/_count`)).body as { count: number }).count, 0);
      await rowAction(browser, name, 'refresh');
      await waitForText(browser, '[data-testid="index-outcome"] strong', /^Refreshed indexes: 1$/);
      assert.equal(((await clusterRead(cluster, `${name}/_count`)).body as { count: number }).count, 1);
      await waitForText(browser, `${row(name)} [data-testid="index-docs"]`, /^1$/);

      // A wrong name leaves the button disabled: neither a click nor Enter deletes.
      await rowAction(browser, name, 'delete');
      await browser.$('[data-testid="index-delete-dialog"]').waitForDisplayed({ timeout: 10000 });
      await waitForText(browser, '[data-testid="index-delete-dialog"]', new RegExp(`${name}[\\s\\S]*1 documents`));
      await typeInto(browser, '[data-testid="confirm-typed-input"]', `${name}x`);
      assert.equal(await browser.$('[data-testid="confirm-typed-ok"]').isEnabled(), false);
      await press(browser, Key.Enter);
      await click(browser, '[data-testid="confirm-typed-cancel"]');
      assert.equal(await statusInCluster(cluster, name), 'open');
      assert.ok(await browser.$(row(name)).isDisplayed());

      await rowAction(browser, name, 'delete');
      await typeInto(browser, '[data-testid="confirm-typed-input"]', name);
      await click(browser, '[data-testid="confirm-typed-ok"]');
      await waitFor(`${name} to leave the table`, async () => !(await browser.$(row(name)).isExisting()), 20000);
      assert.equal(await statusInCluster(cluster, name), null);
      await waitForText(browser, '[data-testid="index-outcome"] strong', /^Deleted indexes: 1$/);
    } finally {
      await removeLeftover(cluster, name);
    }
  });

  testOnClusters('all', 'an alias moved from one index to another in one request', async (cluster) => {
    const { browser } = app();
    const [from, to, alias] = [`ixview-from-${cluster.id}`, `ixview-to-${cluster.id}`, `ixview-alias-${cluster.id}`];
    // The two indexes and the alias are the test's own setup, written straight to the cluster.
    for (const name of [from, to]) await removeLeftover(cluster, name);
    try {
      for (const name of [from, to]) {
        const created = await fetch(`${cluster.url}/${name}`, { method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: '{"settings":{"number_of_replicas":0}}', signal: AbortSignal.timeout(20000) });
        assert.ok(created.ok, `creating ${name}: HTTP ${created.status}`);
      }
      const aliased = await fetch(`${cluster.url}/${from}/_alias/${alias}`, { method: 'PUT', signal: AbortSignal.timeout(20000) });
      assert.ok(aliased.ok, `alias: HTTP ${aliased.status}`);

      await useCluster(browser, cluster);
      await openView(browser, 'indexes', VIEW);
      await click(browser, '[data-testid="indexes-refresh"]');
      await typeInto(browser, '[data-testid="index-filter"]', `ixview-*-${cluster.id}`);
      await waitForText(browser, `${row(from)} .indexes-table__aliases`, new RegExp(`^${alias}$`));

      await rowAction(browser, from, 'aliases');
      await click(browser, '[data-testid="index-alias-move"]');
      await typeInto(browser, '[data-testid="index-alias-name"]', alias);
      await typeInto(browser, '[data-testid="index-alias-target"]', to);
      await click(browser, '[data-testid="index-alias-ok"]');
      await waitForText(browser, '[data-testid="index-outcome"] strong', /^Aliases changed$/);
      await browser.$('[data-testid="index-alias-dialog"]').waitForExist({ reverse: true, timeout: 20000 });
      await waitForText(browser, `${row(to)} .indexes-table__aliases`, new RegExp(`^${alias}$`));
      const { body } = await clusterRead(cluster, `_alias/${alias}`);
      assert.deepEqual(Object.keys(body as object), [to]);
    } finally {
      for (const name of [from, to]) await removeLeftover(cluster, name);
    }
  });
});
