// What the results-answers suites share: a request typed into the direct query and run with Exec,
// tables read as the screen shows them, and documents fetched straight from the cluster to check.
import assert from 'node:assert/strict';
import { waitFor, type Browser } from '../lib/index.js';
import { chord, click, Key, type, typeInto } from '../lib/pointer.js';
import { openView, readableText } from './person-path-page.js';

export const REQUEST = '[data-testid="direct-request"]';
const METHOD = '[data-testid="direct-method"]';
const URL_FIELD = '[data-testid="direct-url"]';
const BODY = '[data-testid="direct-body"]';
export const EXEC = '[data-testid="direct-exec"]';
export const RESPONSE = '[data-testid="direct-response"]';

/** Fills method, path and body of the direct query's editor by clicks and typing. */
export async function composeByHand(browser: Browser, method: string, path: string, body = ''): Promise<void> {
  await openView(browser, 'direct', REQUEST);
  await click(browser, `${REQUEST} button[data-tab="editor"]`);
  await typeInto(browser, URL_FIELD, path);
  // The method list comes just before the path: Shift+Tab reaches it, typing picks the method.
  await chord(browser, Key.Shift, Key.Tab);
  await type(browser, method);
  await waitFor(`the method ${method}`, async () => (await browser.$(METHOD).getValue()) === method, 5000);
  await typeInto(browser, BODY, body);
}

/** Presses Exec and waits until the run has ended and `selector` is on screen. */
export async function execUntilShown(browser: Browser, selector: string, timeoutMs = 20000): Promise<void> {
  await click(browser, EXEC);
  await waitFor(
    `${selector} after Exec`,
    async () => (await browser.$(EXEC).isEnabled()) && (await browser.$(selector).isDisplayed()),
    timeoutMs,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; the response area shows ${JSON.stringify((await readableText(browser, RESPONSE)).slice(0, 600))}`);
  });
}

/** The header and body cells of a table as the screen shows them, without a hit's action column. */
export async function tableShown(browser: Browser, selector: string): Promise<{ header: string[]; rows: string[][] }> {
  return (await browser.execute(
    `const table = document.querySelector(arguments[0]);
     if (!table) return { header: [], rows: [] };
     const text = (el) => el.innerText.trim();
     return {
       header: [...table.querySelectorAll('thead th:not(.hits-table__actions)')].map(text),
       rows: [...table.querySelectorAll('tbody tr[data-row]')].map((tr) => [...tr.querySelectorAll('td:not(.hits-table__actions)')].map(text)),
     };`,
    selector,
  )) as { header: string[]; rows: string[][] };
}

/** A search sent straight to the cluster (a read), its parsed reply. */
export async function clusterSearch(url: string, index: string, body: unknown): Promise<Record<string, unknown>> {
  const response = await fetch(`${url}/${index}/_search`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
  assert.equal(response.status, 200, `search ${index} on ${url}`);
  return (await response.json()) as Record<string, unknown>;
}

/** Every document of an index with its id (the seeded indexes are small). */
export async function allDocuments(url: string, index: string): Promise<{ id: string; source: Record<string, unknown> }[]> {
  const reply = (await clusterSearch(url, index, { size: 1000, query: { match_all: {} } })) as {
    hits: { hits: { _id: string; _source: Record<string, unknown> }[] };
  };
  return reply.hits.hits.map((hit) => ({ id: hit._id, source: hit._source }));
}

/** Every document's `_source` of an index. */
export async function allSources(url: string, index: string): Promise<Record<string, unknown>[]> {
  return (await allDocuments(url, index)).map((doc) => doc.source);
}
