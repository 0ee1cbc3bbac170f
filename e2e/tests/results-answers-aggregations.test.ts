// Aggregations typed into the direct query and read as tables, on every cluster of the matrix: a
// terms aggregation with an average under it, a date histogram and a range, each compared with
// counts computed from the index's documents fetched straight from the cluster. Pointer and keys
// only; the tables are read as the screen shows them.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, testOnClusters, waitFor } from '../lib/index.js';
import { click } from '../lib/pointer.js';
import { useCluster, readableText } from './person-path-page.js';
import { allSources, composeByHand, execUntilShown, RESPONSE, tableShown } from './results-answers-page.js';

const BODY = JSON.stringify({
  size: 0,
  aggs: {
    by_category: { terms: { field: 'category' }, aggs: { avg_price: { avg: { field: 'price' } } } },
    per_month: { date_histogram: { field: 'created', calendar_interval: 'month' } },
    price_ranges: { range: { field: 'price', ranges: [{ to: 50 }, { from: 50, to: 100 }, { from: 100 }] } },
  },
});

const table = (name: string) => `${RESPONSE} [data-testid="agg-table"][data-agg="${name}"]`;

interface Product {
  category: string;
  price: number;
  created: string;
}

function countBy<T>(items: readonly T[], keyOf: (item: T) => string): Map<string, number> {
  const counts = new Map<string, number>();
  for (const item of items) counts.set(keyOf(item), (counts.get(keyOf(item)) ?? 0) + 1);
  return counts;
}

describe('aggregations read as tables', () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', 'terms with a sub-average, a date histogram and a range typed into the direct query match the documents', async (cluster) => {
    const { browser } = app();
    await useCluster(browser, cluster);
    const products = (await allSources(cluster.url, 'products')) as unknown as Product[];
    assert.equal(products.length, 60);

    await composeByHand(browser, 'POST', 'products/_search', BODY);
    await execUntilShown(browser, table('by_category'));
    // No hits asked for: the reply opens on its aggregations.
    assert.match(await readableText(browser, `${RESPONSE} .results-viewer__view.is-active`), /^Aggregations$/);

    const terms = await tableShown(browser, table('by_category'));
    assert.deepEqual(terms.header, ['key', 'doc_count', 'avg_price']);
    const byCategory = countBy(products, (p) => p.category);
    assert.deepEqual(
      terms.rows.map(([key, count]) => [key, Number(count)]).sort(),
      [...byCategory].sort(),
      'one row per category with its document count',
    );
    for (const [key, , avg] of terms.rows) {
      const prices = products.filter((p) => p.category === key).map((p) => p.price);
      const expected = prices.reduce((a, b) => a + b, 0) / prices.length;
      assert.ok(Math.abs(Number(avg) - expected) < 1e-6, `avg_price of ${key}: ${avg} shown, ${expected} computed`);
    }

    const months = await tableShown(browser, table('per_month'));
    assert.deepEqual(months.header, ['key', 'doc_count']);
    const monthOf = (p: Product) => `${p.created.slice(0, 7)}-01T00:00:00.000Z`;
    assert.deepEqual(
      months.rows.map(([key, count]) => [key, Number(count)]),
      [...countBy(products, monthOf)].sort(),
      'one row per month, in order, with its document count',
    );

    const ranges = await tableShown(browser, table('price_ranges'));
    assert.deepEqual(ranges.rows.map(([key, count]) => [key, Number(count)]), [
      ['*-50.0', products.filter((p) => p.price < 50).length],
      ['50.0-100.0', products.filter((p) => p.price >= 50 && p.price < 100).length],
      ['100.0-*', products.filter((p) => p.price >= 100).length],
    ]);

    // A header click sorts the terms on screen by the average, and says so; a second reverses.
    const averageHeader = `${table('by_category')} thead th:nth-child(3) button`;
    const averages = terms.rows.map((row) => Number(row[2]));
    await click(browser, averageHeader);
    await waitFor('"sorted on screen"', async () => /Sorted on screen by avg_price/.test(await readableText(browser, `${RESPONSE} .agg-table__sorted`)), 5000);
    assert.deepEqual((await tableShown(browser, table('by_category'))).rows.map((row) => Number(row[2])), [...averages].sort((a, b) => a - b));
    await click(browser, averageHeader);
    await waitFor('the reversed order', async () => {
      const shown = (await tableShown(browser, table('by_category'))).rows.map((row) => Number(row[2]));
      return JSON.stringify(shown) === JSON.stringify([...averages].sort((a, b) => b - a));
    }, 5000);
  });
});
