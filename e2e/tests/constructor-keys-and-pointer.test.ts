// The constructor driven as a person drives it: pointer clicks and key presses only, checked by
// what the screen shows. A list that closes when a field loses the focus must not move what is
// under the pointer between the press and the release; Enter in a value runs the search; an
// index whose mapping holds only root settings is searched without a mapping type. The page
// scripts here only watch and read.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, connect, matrixClusters, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { Key, chord, click, press, type } from '../lib/pointer.js';
import { readResults, totalOf, type SearchOutcome } from './constructor-page.js';

const clusters = matrixClusters('perProduct');

/** Starts watching the Search button: a search shows as the button disabled for its time. */
async function watchSearches(browser: Browser): Promise<void> {
  await browser.execute(`
    const button = document.getElementById('btn-search');
    window.__ztSearchSeen = false;
    window.__ztSearchWatch?.disconnect();
    window.__ztSearchWatch = new MutationObserver(() => { if (button.disabled) window.__ztSearchSeen = true; });
    window.__ztSearchWatch.observe(button, { attributes: true, attributeFilter: ['disabled'] });
  `);
}

/** Waits until a search started (by a key or a click) after `watchSearches` has ended, and reads what it shows. */
async function searchOutcome(browser: Browser, what: string): Promise<SearchOutcome> {
  await waitFor(
    what,
    async () => (await browser.execute(`return window.__ztSearchSeen === true && !document.getElementById('btn-search').disabled`)) === true,
    30000,
  );
  return readResults(browser);
}

/** Clicks the index field, selects its text and types a name over it, key by key. */
async function typeIndex(browser: Browser, name: string): Promise<void> {
  await browser.$('#index-input').waitForDisplayed({ timeout: 15000 });
  await click(browser, '#index-input');
  await chord(browser, Key.Control, 'a');
  await type(browser, name);
}

async function clusterRequest(url: string, method: string, body?: unknown): Promise<Response> {
  return fetch(url, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
}

describe('constructor by pointer and keys', () => {
  const app = appPerSuite({ window: [1280, 900] });

  for (const cluster of clusters) {
    test(`typing an index and clicking Search at once shows the hits [${cluster.id}]`, async () => {
      const { browser } = app();
      assert.equal((await connect(browser, cluster.url)).failed, false);
      await typeIndex(browser, 'products');
      assert.equal(await browser.execute('return document.activeElement?.id'), 'index-input');
      assert.equal(await browser.$('[data-testid="index-list"]').isDisplayed(), true, 'the index list is open while the field has the focus');
      const search = browser.$('#btn-search');
      const topBefore = await browser.execute(`return document.getElementById('btn-search').getBoundingClientRect().top`);
      // What the page changed while the button was held, named in the message if Search moved.
      await browser.execute(`
        window.__ztPressChanges = [];
        const named = (node) => node.nodeType === 1 ? node.tagName.toLowerCase() + '.' + String(node.className) : '#text';
        const changes = new MutationObserver((records) => {
          for (const r of records) for (const n of [...r.addedNodes, ...r.removedNodes]) window.__ztPressChanges.push(named(r.target) + ' > ' + named(n));
        });
        document.addEventListener('mousedown', () => changes.observe(document.body, { childList: true, subtree: true }), { capture: true, once: true });
        document.addEventListener('mouseup', () => {
          changes.disconnect();
          window.__ztSearchTopAtRelease = document.getElementById('btn-search').getBoundingClientRect().top;
        }, { capture: true, once: true });
      `);
      await watchSearches(browser);
      await click(browser, search);
      const changed = await browser.execute('return window.__ztPressChanges.slice(0, 20).join("; ")');
      assert.equal(await browser.execute('return window.__ztSearchTopAtRelease'), topBefore, `Search stayed where it was pressed until the release (changed while pressed: ${changed})`);
      const outcome = await searchOutcome(browser, 'the hits of products');
      assert.equal(outcome.error, null);
      assert.equal(totalOf(outcome), 60);
      assert.equal(outcome.ids.length, 10);
      assert.equal(await browser.$('[data-testid="index-list"]').isExisting(), false);
    });

    test(`Enter in a filter value runs the search [${cluster.id}]`, async () => {
      const { browser } = app();
      await click(browser, '.query-filters__add');
      const row = browser.$('.filter-row:last-child');
      await click(browser, row.$('.filter-row__field input'));
      await type(browser, 'category');
      await click(browser, row.$('.filter-row__value input'));
      await type(browser, 'toys');
      await watchSearches(browser);
      await press(browser, Key.Enter);
      const outcome = await searchOutcome(browser, 'the hits of the category filter');
      assert.equal(totalOf(outcome), 12);
      assert.ok(outcome.sources.every((source) => /"category": "toys"/.test(String(source))), JSON.stringify(outcome.sources));
      await click(browser, row.$('.icon-remove-button'));
    });

    test(`a click into a filled field selects its text, so typing replaces it [${cluster.id}]`, async () => {
      const { browser } = app();
      assert.equal(await browser.$('#index-input').getValue(), 'products');
      await click(browser, '#index-input');
      await type(browser, 'orders');
      assert.equal(await browser.$('#index-input').getValue(), 'orders');
    });
  }
  if (clusters.length === 0) test('constructor by pointer and keys', { skip: 'no test cluster is running' }, () => {});

  testOnClusters('all', 'an index mapped only as strict is searched without a mapping type', async (cluster: MatrixCluster) => {
    const { browser } = app();
    const index = `zt-root-settings-only-${process.pid}`;
    const indexUrl = `${cluster.url}/${index}`;
    await clusterRequest(indexUrl, 'DELETE');
    const created = await clusterRequest(indexUrl, 'PUT', { mappings: { dynamic: 'strict' } });
    assert.equal(created.status, 200, await created.text());
    try {
      assert.equal((await connect(browser, cluster.url)).failed, false);
      await typeIndex(browser, index);
      // The catalog of the cluster just connected may still be on its way: the list names the index once it is.
      await browser
        .$(`[data-testid="index-list"] .index-suggestions__pick[data-name="${index}"]`)
        .waitForDisplayed({ timeout: 15000 })
        .catch(async (error: Error) => {
          const shown = await browser.execute(`return {
            focus: document.activeElement?.id || document.activeElement?.tagName,
            field: document.querySelector('#index-input')?.value,
            list: document.querySelector('[data-testid="index-list"]')?.innerText.slice(0, 400) ?? null,
          }`);
          throw new Error(`${error.message}; the screen shows ${JSON.stringify(shown)}`);
        });
      await press(browser, Key.Tab);
      // Key actions may return before the page has handled them: click once the list has gone.
      await browser.$('[data-testid="index-list"]').waitForExist({ reverse: true, timeout: 5000 });
      await click(browser, '.query-filters__add');
      const row = browser.$('.filter-row:last-child');
      await click(browser, row.$('.filter-row__field input'));
      await type(browser, 'x');
      await click(browser, row.$('.filter-row__value input'));
      await type(browser, 'y');
      assert.equal(await browser.$('.filter-row__mapping-type').isExisting(), false, 'no mapping type is offered');
      await watchSearches(browser);
      await click(browser, '#btn-search');
      const outcome = await searchOutcome(browser, `the search of ${index}`);
      assert.equal(outcome.error, null);
      assert.equal(totalOf(outcome), 0);
      await click(browser, row.$('.icon-remove-button'));
    } finally {
      const removed = await clusterRequest(indexUrl, 'DELETE');
      assert.equal(removed.status, 200, await removed.text());
    }
  });
});
