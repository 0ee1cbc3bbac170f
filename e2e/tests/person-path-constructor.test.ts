// The constructor as a person uses it, with the mouse and the keyboard only: connecting by typing
// the host and pressing Enter, typing an index and clicking Search at once, a filter row filled by
// keys and pointer, paging with the pager buttons, and two hits handed to the compare view.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { click, Key, press, shownText, type, typeInto, waitForText } from '../lib/pointer.js';
import { idsWhere, readResults, type SearchOutcome } from './constructor-page.js';
import { barShows, connectByTyping, elementShowing, openView, readableText, useCluster } from './person-path-page.js';

const INDEX = '#index-input';
const SEARCH = '#btn-search';
const TITLE = '.results-viewer__title';

/** Waits until a search has ended (Search can be pressed again) and the results read back satisfy `done`. */
async function resultsWhen(browser: Browser, what: string, done: (r: SearchOutcome) => boolean, timeoutMs = 20000): Promise<SearchOutcome> {
  let last: SearchOutcome | undefined;
  return waitFor(
    what,
    async () => {
      if (!(await browser.$(SEARCH).isEnabled())) return undefined;
      last = await readResults(browser);
      return done(last) ? last : undefined;
    },
    timeoutMs,
  ).catch((e) => {
    throw new Error(`${(e as Error).message}; the screen shows ${JSON.stringify({ title: last?.title, error: last?.error, ids: last?.ids })}`);
  });
}

/** Empties the form with the index field's clear button, so that nothing of an earlier search is on screen. */
async function emptyForm(browser: Browser): Promise<void> {
  await browser.$(INDEX).waitForDisplayed({ timeout: 20000 });
  const clear = await browser.$('.index-picker__row .input-with-clear__clear');
  if (await clear.isExisting()) await click(browser, clear);
  await waitFor('an empty form', async () => (await browser.$(INDEX).getValue()) === '' && !(await browser.$(SEARCH).isExisting()), 5000);
}

/** The constructor on screen for this cluster, with an empty form. */
async function freshConstructor(browser: Browser, cluster: MatrixCluster): Promise<void> {
  await useCluster(browser, cluster);
  await openView(browser, 'constructor', '#queryForm');
  await emptyForm(browser);
}

/** Types an index name into "From" (the field keeps the focus). */
async function typeIndex(browser: Browser, name: string): Promise<void> {
  await typeInto(browser, INDEX, name);
}

const shownIds = (r: SearchOutcome) => r.ids.filter((id): id is string => typeof id === 'string');

describe("the person's path through the constructor", () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'typing the host and pressing Enter connects; the bar shows the product and version', async (cluster) => {
    const { browser } = app();
    const status = await connectByTyping(browser, cluster);
    assert.match(status, new RegExp(`^Version: ${cluster.productName} \\d`));
    await openView(browser, 'constructor', '#queryForm');
    // The catalog arrived: "From" is offered with the cluster's indexes under it.
    await browser.$('[data-testid="index-list"] .index-suggestions__pick[data-name="products"]').waitForDisplayed({ timeout: 20000 });
    assert.equal((await barShows(browser)).status, status);
  });

  testOnClusters('all', 'an index typed into "From" and Search clicked at once shows the hits', async (cluster) => {
    const { browser } = app();
    await freshConstructor(browser, cluster);
    await typeIndex(browser, 'products');
    // The press on Search comes while the field still has the focus and its list is open.
    assert.equal(await browser.$('[data-testid="index-list"]').isDisplayed(), true, 'the index list is open under the focused field');
    await click(browser, SEARCH);
    const results = await resultsWhen(browser, 'the hits of products', (r) => r.title !== null || r.error !== null);
    assert.equal(results.error, null);
    assert.equal(results.title, 'Results: 60');
    assert.equal(shownIds(results).length, 10, `ten hit cards: ${JSON.stringify(results.ids)}`);
    assert.equal(await shownText(browser, '.search-toolbar__pages'), 'of 6');
  });

  testOnClusters('all', 'a filter row filled with keys and the pointer narrows the hits', async (cluster) => {
    const { browser } = app();
    await freshConstructor(browser, cluster);
    await typeIndex(browser, 'products');
    // The index list lies over the filter toolbar while "From" has the focus: Tab moves on.
    await press(browser, Key.Tab);
    await click(browser, '.query-filters__add');
    const row = '.filter-row[data-part-index="0"]';
    // The field: a few letters, then the hint is picked with the pointer.
    await click(browser, `${row} .filter-row__field input`);
    await type(browser, 'categ');
    await click(browser, await elementShowing(browser, `${row} .field-hints__item .field-hints__name`, 'category'));
    await waitFor('the field to read "category"', async () => (await browser.$(`${row} .filter-row__field input`).getValue()) === 'category', 5000);
    // Clause and query type by keyboard: Tab moves on, typing picks the entry of a list.
    await press(browser, Key.Tab);
    await type(browser, 'filter');
    await press(browser, Key.Tab);
    await type(browser, 'term');
    assert.equal(await browser.$(`${row} .filter-row__clause`).getValue(), 'filter');
    assert.equal(await browser.$(`${row} .filter-row__filter-type`).getValue(), 'term');
    await typeInto(browser, `${row} .filter-row__value input`, 'toys');
    await click(browser, SEARCH);
    const expected = idsWhere((p) => p.category === 'toys');
    const results = await resultsWhen(browser, 'the filtered hits', (r) => r.error !== null || r.title === `Results: ${expected.length}`);
    assert.equal(results.error, null);
    assert.equal(shownIds(results).length, Math.min(10, expected.length));
    assert.ok(shownIds(results).every((id) => expected.includes(id)), `only toys: ${JSON.stringify(results.ids)}`);
    assert.ok(results.sources.every((s) => typeof s === 'string' && s.includes('"category": "toys"')), 'every card shows category toys');
  });

  testOnClusters('perProduct', 'the pager buttons page forward and back', async (cluster) => {
    const { browser } = app();
    await freshConstructor(browser, cluster);
    await typeIndex(browser, 'products');
    await click(browser, SEARCH);
    const first = await resultsWhen(browser, 'page 1', (r) => r.title === 'Results: 60' && shownIds(r).length === 10);
    await click(browser, '.search-toolbar__next');
    const second = await resultsWhen(browser, 'page 2', (r) => shownIds(r).length === 10 && shownIds(r).every((id) => !shownIds(first).includes(id)));
    assert.equal(await browser.$('#page-input').getValue(), '2');
    assert.equal(second.title, 'Results: 60');
    await click(browser, '.search-toolbar__prev');
    const back = await resultsWhen(browser, 'page 1 again', (r) => shownIds(r).length === 10 && shownIds(r).every((id) => shownIds(first).includes(id)));
    assert.equal(await browser.$('#page-input').getValue(), '1');
    assert.deepEqual(shownIds(back), shownIds(first));
    // Nothing before the first page: "<" leaves page 1 on screen.
    await click(browser, '.search-toolbar__prev');
    assert.equal(await browser.$('#page-input').getValue(), '1');
  });

  testOnClusters('perProduct', '"Compare as A" and "as B" on two cards show their differences in the compare view', async (cluster) => {
    const { browser } = app();
    await freshConstructor(browser, cluster);
    await typeIndex(browser, 'products');
    await click(browser, SEARCH);
    const results = await resultsWhen(browser, 'hits to compare', (r) => shownIds(r).length >= 2);
    const [a, b] = shownIds(results);
    const card = (position: number) => `.hits-grid__card[data-result-pos="${position}"]`;
    await click(browser, `${card(0)} .hits-grid__compare-a`);
    await click(browser, `${card(1)} .hits-grid__compare-b`);
    // With both set, the button just pressed offers the way to the comparison.
    await waitForText(browser, `${card(1)} .hits-grid__compare-b`, /^Compare$/, 5000);
    await click(browser, `${card(1)} .hits-grid__compare-b`);
    await browser.$('.compare-view').waitForDisplayed({ timeout: 10000 });
    const panel = (side: string) => `.compare-view__panel[data-side="${side}"]`;
    await waitForText(browser, `${panel('left')} .compare-view__label`, new RegExp(`^${a}$`), 10000);
    await waitForText(browser, `${panel('right')} .compare-view__label`, new RegExp(`^${b}$`), 10000);
    // The legend of differences shows, and the changed _id is marked in both panels.
    await browser.$('.compare-view__legend').waitForDisplayed({ timeout: 10000 });
    for (const side of ['left', 'right']) {
      const changed = (await browser.execute(
        `return [...document.querySelectorAll(arguments[0] + ' li.json-compare-diff > .json-key')].map((k) => k.textContent);`,
        panel(side),
      )) as string[];
      assert.ok(changed.includes('"_id"'), `${side}: _id marked as changed, marked: ${JSON.stringify(changed)}`);
    }
    const text = await readableText(browser, '.compare-view');
    assert.ok(text.includes(`"${a}"`) && text.includes(`"${b}"`), 'both ids are shown');
  });
});
