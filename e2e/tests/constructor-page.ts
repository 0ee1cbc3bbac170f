// Driving the constructor view of the running app, and the seeded products as the test data
// generator writes them (testcluster/seed.sh), to know which hits a query must return.
import { waitFor, type Browser } from '../lib/index.js';

export interface RowSpec {
  field: string;
  filterType?: string;
  globalType?: string;
  value?: string;
  rangeFrom?: string;
  valueFrom?: string;
  rangeTo?: string;
  valueTo?: string;
}

export interface SearchOutcome {
  title: string | null;
  error: string | null;
  ids: string[];
  sources: unknown[];
}

/** Types a host into the server bar, presses Enter and waits for the version to show. */
export async function connect(browser: Browser, url: string): Promise<void> {
  await browser.execute(`
    const input = document.querySelector('[data-testid="host-input"]');
    input.focus();
    input.value = ${JSON.stringify(url)};
    input.dispatchEvent(new Event('input', { bubbles: true }));
  `);
  await browser.keys('Enter');
  await waitFor(
    `a connection to ${url}`,
    async () => {
      const text = String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent ?? ''`));
      return /Version:/.test(text) && String(await browser.execute(`return document.querySelector('[data-testid="host-input"]').value`)) === url;
    },
    20000,
  );
}

/** Sets the index input as typed text (not through the list). */
export async function typeIndex(browser: Browser, text: string): Promise<void> {
  await browser.$('#index-input').waitForExist({ timeout: 15000 });
  await browser.execute(`
    const input = document.querySelector('#index-input');
    input.value = ${JSON.stringify(text)};
    input.dispatchEvent(new Event('input', { bubbles: true }));
  `);
}

/** Empties the form through the index input's clear button, types the index anew and waits for its fields. */
export async function freshForm(browser: Browser, index: string, options: { mapping?: boolean } = {}): Promise<void> {
  await browser.$('#index-input').waitForExist({ timeout: 15000 });
  await browser.execute(`document.querySelector('.index-picker__row .input-with-clear__clear')?.click()`);
  await typeIndex(browser, index);
  if (options.mapping === false) return;
  await waitFor(
    `the fields of ${index}`,
    async () => (await browser.execute(`return document.getElementById('filters-container')?.dataset.mappingFor`)) === index,
    15000,
  );
}

/**
 * Adds one filter row and fills it the way a user does: field, clause, type, then the value
 * controls the type shows. Each step waits for the page to re-render.
 */
export async function addRow(browser: Browser, spec: RowSpec): Promise<void> {
  await browser.$('.query-filters__add').click();
  const result = await browser.execute(`return (async () => {
    const spec = ${JSON.stringify(spec)};
    const tick = () => new Promise((r) => setTimeout(r, 0));
    const rows = document.querySelectorAll('.filter-row');
    const row = rows[rows.length - 1];
    const input = (sel, v) => { const el = row.querySelector(sel); if (!el) throw new Error('no ' + sel); el.value = v; el.dispatchEvent(new Event('input', { bubbles: true })); };
    const choose = (sel, v) => { const el = row.querySelector(sel); if (!el) throw new Error('no ' + sel); el.value = v; el.dispatchEvent(new Event('change', { bubbles: true })); };
    input('.filter-row__field input', spec.field); await tick();
    if (spec.globalType) { choose('.filter-row__clause', spec.globalType); await tick(); }
    if (spec.filterType) { choose('.filter-row__filter-type', spec.filterType); await tick(); }
    if ((spec.filterType ?? 'match') === 'range') {
      const ops = row.querySelectorAll('.filter-row__range-op');
      if (spec.rangeFrom) { ops[0].value = spec.rangeFrom; ops[0].dispatchEvent(new Event('change', { bubbles: true })); }
      if (spec.rangeTo) { ops[1].value = spec.rangeTo; ops[1].dispatchEvent(new Event('change', { bubbles: true })); }
      if (spec.valueFrom !== undefined) input('input[data-bound="from"]', spec.valueFrom);
      if (spec.valueTo !== undefined) input('input[data-bound="to"]', spec.valueTo);
    } else if (row.querySelector('.filter-row__boolean')) {
      choose('.filter-row__boolean', spec.value ?? '');
    } else {
      input('.filter-row__value input', spec.value ?? '');
    }
    await tick();
    document.body.click();
    return 'ok';
  })()`);
  if (result !== 'ok') throw new Error(`the row could not be filled: ${String(result)}`);
}

export async function setNumber(browser: Browser, id: 'size-input' | 'page-input', value: number): Promise<void> {
  await browser.execute(`
    const input = document.getElementById(${JSON.stringify(id)});
    input.value = ${JSON.stringify(String(value))};
    input.dispatchEvent(new Event('input', { bubbles: true }));
  `);
}

/** What the results area shows: the title, the error block, and the hits' _id and _source. */
export async function readResults(browser: Browser): Promise<SearchOutcome> {
  // Cards far from the view are drawn only when they come near it: scroll to each until all are.
  await waitFor('every hit card drawn', async () =>
    (await browser.execute(`
      const placeholder = document.querySelector('.hits-grid__placeholder');
      placeholder?.scrollIntoView();
      return placeholder === null;
    `)) || undefined,
  10000);
  // The page's answer must not have a member named "error": WebdriverIO reads that as a failed command.
  const read = (await browser.execute(`
    const title = document.querySelector('.results-viewer__title')?.textContent?.trim() ?? null;
    const error = document.querySelector('.results-viewer__error')?.textContent ?? null;
    const cards = [...document.querySelectorAll('.hits-grid__card .hits-grid__body')];
    const ids = cards.map((card) => (card.textContent.match(/"_id": "([^"]*)"/) || [])[1] ?? null);
    const sources = cards.map((card) => {
      const text = card.textContent;
      return text.includes('"_source"') ? text.slice(text.indexOf('"_source"')) : null;
    });
    return { title, errorText: error, ids, sources };
  `)) as Omit<SearchOutcome, 'error'> & { errorText: string | null };
  const { errorText, ...rest } = read;
  return { ...rest, error: errorText };
}

/**
 * Clicks a control that starts a search (Search, "<" or ">") and waits until that search has
 * ended: the Search button is seen disabled by an observer set up before the click, then enabled.
 */
export async function runSearch(browser: Browser, selector = '#btn-search'): Promise<SearchOutcome> {
  await browser.execute(`
    const button = document.getElementById('btn-search');
    // A search already running when the control is clicked counts as seen: the newer one ends it.
    window.__ztSearchSeen = button.disabled;
    window.__ztObserver?.disconnect();
    window.__ztObserver = new MutationObserver(() => { if (button.disabled) window.__ztSearchSeen = true; });
    window.__ztObserver.observe(button, { attributes: true, attributeFilter: ['disabled'] });
    document.querySelector(${JSON.stringify(selector)}).click();
  `);
  await waitFor(
    'the search to end',
    async () => (await browser.execute(`return window.__ztSearchSeen && !document.getElementById('btn-search').disabled`)) === true,
    30000,
  );
  return readResults(browser);
}

export function totalOf(outcome: SearchOutcome): number | null {
  const match = outcome.title?.match(/^Results: (\d+)$/);
  return match ? Number(match[1]) : null;
}

// ---- The seeded products (testcluster/seed.sh, seed_one) ----

const pick = (i: number, words: string[]) => words[i % words.length];
const COLORS = ['red', 'green', 'blue', 'black', 'white'];
const CATEGORIES = ['books', 'garden', 'kitchen', 'toys', 'sports'];

export interface SeededProduct {
  id: string;
  i: number;
  name: string;
  description: string;
  sku: string;
  category: string;
  price: number;
  stock: number;
  in_stock: boolean;
  month: number;
  tags: string[];
  variants: Array<{ color: string; size: string }>;
}

export const PRODUCTS: SeededProduct[] = Array.from({ length: 60 }, (_, k) => {
  const i = k + 1;
  const n = String(i).padStart(3, '0');
  const category = pick(i, CATEGORIES);
  const color = pick(i, COLORS);
  const stock = (i * 7) % 23;
  return {
    id: `p${n}`,
    i,
    name: `Product ${n} ${category}`,
    description: `A ${color} item from the ${category} range, number ${i}`,
    sku: `SKU-${n}`,
    category,
    price: Number(`${i * 3}.${(i * 37) % 100}`),
    stock,
    in_stock: stock > 0,
    month: ((i - 1) % 12) + 1,
    tags: [category, color],
    variants: [
      { color, size: 'M' },
      { color: pick(i + 1, COLORS), size: 'L' },
    ],
  };
});

export const idsWhere = (test: (p: SeededProduct) => boolean) => PRODUCTS.filter(test).map((p) => p.id);
