// Sorting a constructor search, on every cluster of the matrix, with pointer and keys only: sort
// rows on a number, a keyword, a date field, a number inside a nested object and two rows at once,
// each checked against the order computed from the documents fetched straight from the cluster;
// then a table header click that sorts the shown hits and "sort by this on the cluster" that runs
// the search sorted.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { click, Key, press, type, typeInto } from '../lib/pointer.js';
import { elementShowing, openView, readableText, useCluster } from './person-path-page.js';
import { allDocuments, tableShown } from './results-answers-page.js';

const INDEX = '#index-input';
const SEARCH = '#btn-search';
const TABLE = '#queryForm .hits-table__grid';

type Doc = { id: string; source: Record<string, unknown> };
type Order = 'asc' | 'desc';

function compareValues(a: unknown, b: unknown): number {
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  // Dates as the seed writes them (ISO, one zone) and keywords compare as code units, as the cluster does.
  const x = String(a);
  const y = String(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

/** The values a dotted path reaches in a source, through arrays of objects (a nested field's entries). */
function valuesAt(node: unknown, path: readonly string[]): unknown[] {
  if (Array.isArray(node)) return node.flatMap((item) => valuesAt(item, path));
  if (path.length === 0) return node === undefined || node === null ? [] : [node];
  if (typeof node !== 'object' || node === null) return [];
  return valuesAt((node as Record<string, unknown>)[path[0]], path.slice(1));
}

/** The value a document sorts by: of several, the least ascending and the greatest descending, as the cluster does. */
function sortValue(source: Record<string, unknown>, field: string, order: Order): unknown {
  const values = valuesAt(source, field.split('.')).sort(compareValues);
  return order === 'asc' ? values[0] : values.at(-1);
}

/** The ids of the first `size` documents in the order of the sort rows. */
function expectedIds(docs: readonly Doc[], rows: readonly [string, Order][], size = 10): string[] {
  return [...docs]
    .sort((p, q) => {
      for (const [field, order] of rows) {
        const c = compareValues(sortValue(p.source, field, order), sortValue(q.source, field, order));
        if (c !== 0) return order === 'asc' ? c : -c;
      }
      return 0;
    })
    .slice(0, size)
    .map((doc) => doc.id);
}

/** Empties the form with the index field's clear button, then types the index. */
async function freshSearch(browser: Browser, cluster: MatrixCluster, index: string): Promise<void> {
  await useCluster(browser, cluster);
  await openView(browser, 'constructor', '#queryForm');
  await browser.$(INDEX).waitForDisplayed({ timeout: 20000 });
  const clear = await browser.$('.index-picker__row .input-with-clear__clear');
  if (await clear.isExisting()) await click(browser, clear);
  await waitFor('an empty form', async () => (await browser.$(INDEX).getValue()) === '' && !(await browser.$(SEARCH).isExisting()), 5000);
  await typeInto(browser, INDEX, index);
  // The index list lies over the form while "From" has the focus: Tab moves on.
  await press(browser, Key.Tab);
}

/** Fills sort row `position` (added with "Add sort"): the field picked from its hints with the pointer, the order typed. */
async function fillSortRow(browser: Browser, position: number, field: string, order: Order): Promise<void> {
  await click(browser, '[data-testid="sort-add"]');
  const row = `.sort-row[data-sort-index="${position}"]`;
  await click(browser, `${row} [data-testid="sort-field"]`);
  await type(browser, field);
  await click(browser, await elementShowing(browser, `${row} .field-hints__item .field-hints__name`, field));
  await waitFor(`the sort field to read ${field}`, async () => (await browser.$(`${row} [data-testid="sort-field"]`).getValue()) === field, 5000);
  // The direction by keyboard: Tab moves on, typing picks the entry of the list.
  await press(browser, Key.Tab);
  await type(browser, order === 'asc' ? 'asc' : 'desc');
  await waitFor(`the order ${order}`, async () => (await browser.$(`${row} [data-testid="sort-order"]`).getValue()) === order, 5000);
}

/** Clicks Search and waits for the hit ids the table shows once the search has ended. */
async function searchedIds(browser: Browser, what: string, done: (ids: string[]) => boolean): Promise<string[]> {
  await click(browser, SEARCH);
  let ids: string[] = [];
  return waitFor(
    what,
    async () => {
      if (!(await browser.$(SEARCH).isEnabled())) return undefined;
      ids = (await tableShown(browser, TABLE)).rows.map((row) => row[0]);
      return done(ids) ? ids : undefined;
    },
    20000,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; the table shows ${JSON.stringify(ids)}; ${(await readableText(browser, '#queryForm .results-viewer')).slice(0, 400)}`);
  });
}

describe('sorting a search', () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'sort rows on a number, a keyword, a date and two rows give the hits in the order of the data', async (cluster) => {
    const { browser } = app();
    const docs = await allDocuments(cluster.url, 'products');
    assert.equal(docs.length, 60);
    // The table shows the ids in order; it is chosen once, the choice is kept for later searches.
    await freshSearch(browser, cluster, 'products');
    await click(browser, SEARCH);
    await click(browser, await elementShowing(browser, '#queryForm .results-viewer__view', 'table', 20000));

    const cases: [string, [string, Order][]][] = [
      ['a number, descending', [['price', 'desc']]],
      ['a keyword, ascending', [['sku', 'asc']]],
      ['a date, descending', [['created', 'desc']]],
      ['a keyword with ties, then a number', [['category', 'desc'], ['price', 'asc']]],
      ['a number inside a nested object, then a keyword', [['variants.extra_price', 'desc'], ['sku', 'asc']]],
    ];
    for (const [what, rows] of cases) {
      await freshSearch(browser, cluster, 'products');
      for (const [position, [field, order]] of rows.entries()) await fillSortRow(browser, position, field, order);
      const expected = expectedIds(docs, rows);
      const shown = await searchedIds(browser, `sorted by ${what}`, (ids) => ids.length === 10 && ids.join() === expected.join());
      assert.deepEqual(shown, expected, what);
    }
  });

  testOnClusters('all', 'a header click sorts the shown hits and says so; "sort by this on the cluster" runs the search sorted', async (cluster) => {
    const { browser } = app();
    const docs = await allDocuments(cluster.url, 'products');
    const byId = new Map(docs.map((doc) => [doc.id, doc]));
    await freshSearch(browser, cluster, 'products');
    await click(browser, SEARCH);
    await click(browser, await elementShowing(browser, '#queryForm .results-viewer__view', 'table', 20000));
    await browser.$(TABLE).waitForDisplayed({ timeout: 20000 });
    const first = (await tableShown(browser, TABLE)).rows.map((row) => row[0]);
    assert.equal(first.length, 10);

    const priceHeader = `${TABLE} thead button[data-column="price"]`;
    await click(browser, priceHeader);
    await waitFor('"sorted on screen"', async () => (await readableText(browser, '#queryForm .hits-table__sorted')) === 'Sorted on screen by price', 5000);
    const onScreen = (await tableShown(browser, TABLE)).rows.map((row) => row[0]);
    assert.deepEqual(onScreen, [...first].sort((a, b) => Number(byId.get(a)!.source.price) - Number(byId.get(b)!.source.price)));
    await click(browser, priceHeader);
    await waitFor('the reversed order', async () => (await tableShown(browser, TABLE)).rows.map((row) => row[0]).join() === [...onScreen].reverse().join(), 5000);

    // Descending now: the cluster sorts all 60 by price descending.
    await click(browser, '#queryForm .hits-table__cluster-sort');
    const expected = expectedIds(docs, [['price', 'desc']]);
    await waitFor('the search sorted on the cluster', async () =>
      (await browser.$(SEARCH).isEnabled()) && (await tableShown(browser, TABLE)).rows.map((row) => row[0]).join() === expected.join(), 20000);
    assert.equal(await browser.$('.sort-row [data-testid="sort-field"]').getValue(), 'price');
    assert.equal(await browser.$('.sort-row [data-testid="sort-order"]').getValue(), 'desc');
  });
});
