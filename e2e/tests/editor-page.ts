// What the request editor's end-to-end files share: where its parts are, and opening it.
import type { Browser } from '../lib/index.js';
import { click } from '../lib/pointer.js';
import { openView } from './person-path-page.js';

export const REQUEST = '[data-testid="direct-request"]';
export const METHOD = '[data-testid="direct-method"]';
export const URL_FIELD = '[data-testid="direct-url"]';
export const BODY = '[data-testid="direct-body"]';
export const RESPONSE = '[data-testid="direct-response"]';
export const OPTIONS = '.cm-tooltip-autocomplete [role="option"]';

/** The direct query's view with its editor tab shown, by the pointer. */
export async function openEditor(browser: Browser): Promise<void> {
  await openView(browser, 'direct', REQUEST);
  await click(browser, `${REQUEST} button[data-tab="editor"]`);
}
