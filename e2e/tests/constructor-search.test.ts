// Every filter type and clause of the constructor against the real clusters: the search the app
// builds is accepted and answers with exactly the seeded documents it should.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, matrixClusters, type MatrixCluster } from '../lib/index.js';
import { PRODUCTS, addRow, connect, freshForm, idsWhere, runSearch, setNumber, totalOf, type RowSpec } from './constructor-page.js';

interface FilterCase {
  name: string;
  rows: RowSpec[];
  expected: string[];
}

const month = (p: (typeof PRODUCTS)[number]) => p.month;

const CASES: FilterCase[] = [
  { name: 'match on a text field', rows: [{ field: 'name', value: 'garden' }], expected: idsWhere((p) => p.category === 'garden') },
  { name: 'match_phrase', rows: [{ field: 'description', filterType: 'match_phrase', value: 'blue item' }], expected: idsWhere((p) => p.tags[1] === 'blue') },
  { name: 'term with a boolean from the chooser', rows: [{ field: 'in_stock', filterType: 'term', value: 'false' }], expected: idsWhere((p) => !p.in_stock) },
  { name: 'term with text', rows: [{ field: 'category', filterType: 'term', value: 'toys' }], expected: idsWhere((p) => p.category === 'toys') },
  {
    name: 'terms with a text, a number and a boolean',
    rows: [{ field: 'tags', filterType: 'terms', value: 'red, 5, true, kitchen' }],
    expected: idsWhere((p) => p.tags.includes('red') || p.tags.includes('kitchen')),
  },
  { name: 'terms with numbers on a number field', rows: [{ field: 'stock', filterType: 'terms', value: '0, 7' }], expected: idsWhere((p) => p.stock === 0 || p.stock === 7) },
  { name: 'prefix', rows: [{ field: 'sku', filterType: 'prefix', value: 'SKU-00' }], expected: idsWhere((p) => p.i < 10) },
  {
    name: 'range with numeric bounds',
    rows: [{ field: 'price', filterType: 'range', rangeFrom: 'gte', valueFrom: '10', rangeTo: 'lt', valueTo: '30' }],
    expected: idsWhere((p) => p.price >= 10 && p.price < 30),
  },
  {
    name: 'range with a date and date-math bounds',
    rows: [{ field: 'created', filterType: 'range', rangeFrom: 'gte', valueFrom: '2024-12-01||-1M', rangeTo: 'lt', valueTo: 'now+1000y' }],
    expected: idsWhere((p) => month(p) >= 11),
  },
  { name: 'range with only an upper bound', rows: [{ field: 'stock', filterType: 'range', valueTo: '1' }], expected: idsWhere((p) => p.stock <= 1) },
  { name: 'regexp', rows: [{ field: 'sku', filterType: 'regexp', value: 'SKU-0[1-2][0-9]' }], expected: idsWhere((p) => p.i >= 10 && p.i <= 29) },
  { name: 'wildcard', rows: [{ field: 'sku', filterType: 'wildcard', value: 'SKU-05?' }], expected: idsWhere((p) => p.i >= 50 && p.i <= 59) },
  {
    name: 'query_string',
    rows: [{ field: 'description', filterType: 'query_string', value: 'kitchen OR red' }],
    expected: idsWhere((p) => p.category === 'kitchen' || p.tags[1] === 'red'),
  },
  {
    name: 'filter and must_not clauses',
    rows: [
      { field: 'category', filterType: 'term', globalType: 'filter', value: 'books' },
      { field: 'price', filterType: 'range', globalType: 'must_not', rangeFrom: 'gt', valueFrom: '100' },
    ],
    expected: idsWhere((p) => p.category === 'books' && !(p.price > 100)),
  },
  {
    name: 'should clauses alone',
    rows: [
      { field: 'category', filterType: 'term', globalType: 'should', value: 'toys' },
      { field: 'category', filterType: 'term', globalType: 'should', value: 'garden' },
    ],
    expected: idsWhere((p) => p.category === 'toys' || p.category === 'garden'),
  },
  {
    name: 'two rows under one nested path match within the same nested document',
    rows: [
      { field: 'variants.color', filterType: 'term', value: 'red' },
      { field: 'variants.size', filterType: 'term', value: 'L' },
    ],
    expected: idsWhere((p) => p.variants.some((v) => v.color === 'red' && v.size === 'L')),
  },
  {
    name: 'the same nested path under must and must_not',
    rows: [
      { field: 'variants.color', filterType: 'term', value: 'red' },
      { field: 'variants.color', filterType: 'term', globalType: 'must_not', value: 'green' },
    ],
    expected: idsWhere((p) => p.variants.some((v) => v.color === 'red') && !p.variants.some((v) => v.color === 'green')),
  },
];

function clusterSuite(cluster: MatrixCluster) {
  describe(`constructor filters on ${cluster.productName} ${cluster.major}`, () => {
    const app = appPerSuite({ window: [1280, 900] });

    test('connects and shows the catalog', async () => {
      const { browser } = app();
      await connect(browser, cluster.url);
      await browser.$('.index-suggestions__pick[data-name="products"]').waitForExist({ timeout: 15000 });
    });

    for (const c of CASES) {
      test(c.name, async () => {
        const { browser } = app();
        await freshForm(browser, 'products');
        await setNumber(browser, 'size-input', 100);
        for (const row of c.rows) await addRow(browser, row);
        const outcome = await runSearch(browser);
        assert.equal(outcome.error, null, `the cluster refused the search: ${outcome.error}`);
        assert.equal(totalOf(outcome), c.expected.length);
        assert.deepEqual([...outcome.ids].sort(), c.expected);
      });
    }

    test('the removed "text" query type shows the cluster\'s error, pretty, and keeps the form', async () => {
      const { browser } = app();
      await freshForm(browser, 'products');
      await addRow(browser, { field: 'name', filterType: 'text', value: 'garden' });
      const outcome = await runSearch(browser);
      assert.match(outcome.error ?? '', /^\{\n {2}"error": \{/);
      assert.match(outcome.error ?? '', /unknown query \[text\]/);
      assert.equal(await browser.$$('.filter-row').length, 1);
      assert.equal(await browser.$('.filter-row__field input').getValue(), 'name');
    });

    test('_source fields narrow what each hit returns', async () => {
      const { browser } = app();
      await freshForm(browser, 'products');
      await browser.$('.source-fields__all').click();
      for (const name of ['sku', 'price']) {
        await browser.$('.source-fields__input input').setValue(name);
        await browser.keys('Enter');
      }
      await browser.keys('Escape');
      await addRow(browser, { field: 'sku', filterType: 'term', value: 'SKU-007' });
      const outcome = await runSearch(browser);
      assert.deepEqual(outcome.ids, ['p007']);
      const source = outcome.sources[0] as string;
      assert.match(source, /"sku": "SKU-007"/);
      assert.doesNotMatch(source, /"category"/);
    });
  });
}

// One search per case: cheap enough for every cluster of the matrix.
const clusters = matrixClusters('all');
for (const cluster of clusters) clusterSuite(cluster);
if (clusters.length === 0) test('constructor filters on a real cluster', { skip: 'no test cluster is running' }, () => {});
