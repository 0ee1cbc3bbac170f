// A user's way through the constructor against the real one-node cluster: an alias picked from
// the list, nested and range filters, paging, the command line copied and run with curl, the
// history entry, and the same form after visiting another view.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, needClusters, run, waitFor, type Browser } from '../lib/index.js';
import { addRow, connect, freshForm, idsWhere, readResults, runSearch, setNumber, totalOf, typeIndex } from './constructor-page.js';

const OS = process.env.ZT_OS_URL ?? '';

async function readClipboard(browser: Browser): Promise<string> {
  // Reading the system clipboard needs a real click in the page.
  await browser.execute(`window.__clipboard = null;
    document.addEventListener('click', () => {
      navigator.clipboard.readText().then((text) => { window.__clipboard = { text }; }, (e) => { window.__clipboard = { failed: String(e) }; });
    }, { once: true, capture: true });`);
  await browser.$('.search-toolbar__group').click();
  const read = await waitFor(
    'the clipboard to be read',
    async () => ((await browser.execute('return window.__clipboard')) as { text?: string; failed?: string } | null) ?? undefined,
    5000,
  );
  assert.equal(read.failed, undefined);
  return read.text!;
}

/** Runs a copied command line in a real shell; curl prints the reply. */
async function runInShell(command: string): Promise<{ hits: { total: { value: number } } }> {
  return JSON.parse(await run('sh', ['-c', command]));
}

async function pageValue(browser: Browser): Promise<number> {
  return Number(await browser.$('#page-input').getValue());
}

describe('constructor flow', { skip: needClusters('ZT_OS_URL') }, () => {
  const app = appPerSuite({ window: [1280, 900] });
  const expected = idsWhere((p) => p.variants.some((v) => v.color === 'red') && p.price >= 20);

  test('an alias picked from the list, nested and range filters, paged to the end', async () => {
    const { browser } = app();
    await connect(browser, OS);
    const input = browser.$('#index-input');
    await input.click();
    await input.setValue('cat');
    assert.deepEqual(await browser.$$('.index-suggestions__pick').map((a) => a.getText()), ['catalog']);
    await browser.$('.index-suggestions__pick[data-name="catalog"]').click();
    assert.equal(await input.getValue(), 'catalog');
    assert.equal(await browser.$('[data-testid="index-list"]').isExisting(), false);
    assert.equal(await browser.execute('return document.activeElement?.id'), 'index-input');

    await waitFor('the fields of catalog', async () => (await browser.execute(`return document.getElementById('filters-container')?.dataset.mappingFor`)) === 'catalog', 15000);
    await setNumber(browser, 'size-input', 5);
    await addRow(browser, { field: 'variants.color', filterType: 'term', value: 'red' });
    await addRow(browser, { field: 'price', filterType: 'range', rangeFrom: 'gte', valueFrom: '20' });
    // The badge's text is read from the page: WebDriver's visible-text rule drops its clipped path.
    const badge = (position: number) =>
      browser.execute(`return document.querySelector('.filter-row[data-part-index="${position}"] .filter-row__nested')?.textContent.replace(/\\s+/g, ' ').trim() ?? null`);
    assert.equal(await badge(0), 'nested: variants');
    assert.equal(await badge(1), null);

    const seen: string[] = [];
    let outcome = await runSearch(browser);
    const pages = Math.ceil(expected.length / 5);
    assert.equal(totalOf(outcome), expected.length);
    assert.equal(await browser.$('.search-toolbar__pages').getText(), `of ${pages}`);
    seen.push(...outcome.ids);
    for (let page = 2; page <= pages; page++) {
      outcome = await runSearch(browser, '.search-toolbar__next');
      assert.equal(await pageValue(browser), page);
      seen.push(...outcome.ids);
    }
    assert.deepEqual(seen.sort(), expected);
    // On the last page ">" neither moves nor searches.
    await browser.$('.search-toolbar__next').click();
    assert.equal(await pageValue(browser), pages);
    assert.equal(await browser.$('#btn-search').isEnabled(), true);
  });

  test('the command line shown is what is copied, and running it with curl gives the same total', async () => {
    const { browser } = app();
    await browser.$('.search-toolbar__toggle-preview').click();
    const shown = await browser.$('[data-testid="query-preview"]').getText();
    assert.match(shown, new RegExp(`^curl -sS -X POST "${OS}/catalog/_search" \\\\\\n`));
    await browser.$('.search-toolbar__copy').click();
    await waitFor('the copy to be confirmed', async () => (await browser.$('.search-toolbar__copy').getText()) === 'Copied', 5000);
    const copied = await readClipboard(browser);
    assert.equal(copied, await browser.execute(`return document.querySelector('[data-testid="query-preview"]').textContent`));
    assert.equal((await runInShell(copied)).hits.total.value, expected.length);
  });

  test('the search is in the host\'s history once, with page 1 and the nested path', async () => {
    const { browser } = app();
    const stored = JSON.parse(String(await browser.execute(`return localStorage.getItem(${JSON.stringify(`vaq_${OS}`)})`)));
    assert.equal(stored.length, 1);
    assert.deepEqual(
      { type: stored[0].type, index: stored[0].index, size: stored[0].size, page: stored[0].page, sourceFields: stored[0].sourceFields },
      { type: 'constructor', index: 'catalog', size: 5, page: 1, sourceFields: [] },
    );
    assert.deepEqual(stored[0].parts.map((r: { field: string; nestedPath: string }) => [r.field, r.nestedPath]), [['variants.color', 'variants'], ['price', '']]);
  });

  test('another view and back: the same form, page and results', async () => {
    const { browser } = app();
    const before = await readResults(browser);
    await browser.$('[data-tab="direct"]').click();
    await browser.$('#queryForm').waitForExist({ reverse: true, timeout: 5000 });
    await browser.$('[data-tab="constructor"]').click();
    await browser.$('#queryForm').waitForExist({ timeout: 5000 });
    assert.equal(await browser.$('#index-input').getValue(), 'catalog');
    assert.equal(await browser.$$('.filter-row').length, 2);
    assert.equal(await pageValue(browser), Math.ceil(expected.length / 5));
    assert.deepEqual(await readResults(browser), before);
  });

  test('quotes and apostrophes in values keep the copied command a valid shell command', async () => {
    const { browser } = app();
    await freshForm(browser, 'products');
    await addRow(browser, { field: 'description', value: `it's "red" $HOME \`x\`` });
    const outcome = await runSearch(browser);
    assert.equal(outcome.error, null);
    await browser.$('.search-toolbar__toggle-preview').click();
    const command = String(await browser.execute(`return document.querySelector('[data-testid="query-preview"]').textContent`));
    assert.equal((await runInShell(command)).hits.total.value, totalOf(outcome));
    assert.ok(totalOf(outcome)! > 0);
  });

  const INDEX_EXPRESSIONS: Array<[string, string, number]> = [
    ['a filtered alias', 'shop-products', 58],
    ['a wildcard expression', 'orders-*', 30],
    ['a list of indexes', 'orders-2024.01,customers', 40],
  ];
  for (const [name, index, total] of INDEX_EXPRESSIONS) {
    test(`${name} as the index (${index})`, async () => {
      const { browser } = app();
      await freshForm(browser, index, { mapping: false });
      await typeIndex(browser, index);
      const outcome = await runSearch(browser);
      assert.equal(outcome.error, null);
      assert.equal(totalOf(outcome), total);
    });
  }
});
