// Driving the direct query view and the server bar of the real app, for the direct query and
// history end-to-end tests.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Key } from 'webdriverio';
import { waitFor, type Browser } from '../lib/index.js';

export { Key };

export const STORES = `const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;`;

/** Reads a page expression over the stores (`pinia` is defined). */
export async function readStores<T>(browser: Browser, expression: string, ...args: unknown[]): Promise<T> {
  return (await browser.execute(`${STORES} return (${expression});`, ...args)) as T;
}

export async function statusText(browser: Browser): Promise<string> {
  return String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent.trim() ?? '';`));
}

/** Types the host into the bar and connects; waits for the version line. */
export async function enterHost(browser: Browser, url: string, product = /^Version: (OpenSearch|Elasticsearch) \d/): Promise<void> {
  await browser.execute(
    `const input = document.querySelector('[data-testid="host-input"]');
     input.focus();
     input.value = arguments[0];
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    url,
  );
  await browser.keys('Enter');
  await waitFor(`connected to ${url}`, async () => product.test(await statusText(browser)), 30000).catch(async (error: Error) => {
    throw new Error(`${error.message}; the bar shows ${JSON.stringify(await statusText(browser))}`);
  });
}

export async function openTab(browser: Browser, route: string): Promise<void> {
  await browser.$(`a[data-tab="${route}"]`).click();
  await waitFor(`the ${route} tab`, async () => (await browser.execute('return location.hash')) === `#/${route}`, 5000);
}

export async function openDirect(browser: Browser): Promise<void> {
  await openTab(browser, 'direct');
  await browser.$('[data-testid="direct-request"]').waitForExist({ timeout: 10000 });
}

export async function applyTemplate(browser: Browser, id: number): Promise<void> {
  await browser.$(`[data-template-id="${id}"]`).click();
}

/** Types a value into the value field of the variable row with this name, key by key, as a user does. */
export async function setVariable(browser: Browser, name: string, value: string): Promise<void> {
  for (const row of await browser.$$('[data-testid="direct-variable"]')) {
    if ((await row.$('.direct-view__var-name').getValue()).trim() === name) {
      const input = row.$('.direct-view__var-value input');
      await input.click();
      await browser.execute('arguments[0].select();', await input);
      await browser.keys('Backspace');
      if (value) await input.addValue(value);
      await waitFor(`variable ${name} to read ${JSON.stringify(value)}`, async () => (await input.getValue()) === value, 5000).catch(async (e) => {
        throw new Error(`${(e as Error).message}; it reads ${JSON.stringify(await input.getValue())}`);
      });
      return;
    }
  }
  throw new Error(`no variable row named ${name}`);
}

export async function showEditor(browser: Browser): Promise<void> {
  await browser.$('[data-tab="editor"]').click();
  await browser.$('[data-testid="direct-url"]').waitForExist({ timeout: 5000 });
}

/**
 * Replaces a field's text the way a user does: all selected, erased, the new text typed, and a
 * completion list the typing opened closed with Escape. The editors answer their text as `value`.
 */
export async function typeInto(browser: Browser, selector: string, text: string): Promise<void> {
  const field = browser.$(selector);
  await field.click();
  await pressWith(browser, Key.Control, 'a');
  await browser.keys('Backspace');
  if (text) await field.addValue(text);
  await browser.keys('Escape');
  await waitFor(`${selector} to read ${JSON.stringify(text)}`, async () => (await field.getValue()) === text, 5000);
}

/** Fills method, path and body in the editor the way a user does. */
export async function composeRequest(browser: Browser, method: string, url: string, body = ''): Promise<void> {
  await showEditor(browser);
  await browser.$('[data-testid="direct-method"]').selectByAttribute('value', method);
  await typeInto(browser, '[data-testid="direct-url"]', url);
  await typeInto(browser, '[data-testid="direct-body"]', body);
  await browser.$('[data-testid="direct-request"] .direct-view__hint').click();
}

/** Moves the mouse to an element and clicks it with a button (0 left, 2 right), as a hand does. */
export async function pointerClick(browser: Browser, selector: string, button: 0 | 2 = 0): Promise<void> {
  const element = await browser.$(selector);
  await element.waitForDisplayed({ timeout: 10000 });
  await browser
    .action('pointer', { parameters: { pointerType: 'mouse' } })
    .move({ origin: element, duration: 60 })
    .down({ button })
    .pause(80)
    .up({ button })
    .perform();
}

/** Presses and releases each key in turn on what has the keyboard focus. */
export async function pressKeys(browser: Browser, ...keys: string[]): Promise<void> {
  const action = browser.action('key');
  for (const key of keys) action.down(key).up(key);
  await action.perform();
}

/**
 * Double-clicks (selects the word) or right-clicks on a piece of an editor's text, where the
 * editor shows it; the piece's place is read from the drawn lines (a script only reads here, the
 * press is a pointer action).
 *
 * After a right click WebKitWebDriver types characters that need Shift without it for the rest of
 * the session ("_" comes out as "-", "?" as "/"), whatever is released: a suite types nothing
 * with Shift characters after its right clicks.
 */
export async function clickOnText(browser: Browser, fieldSelector: string, piece: string, how: 'double' | 'right'): Promise<void> {
  const at = (await browser.execute(
    `const field = document.querySelector(arguments[0]);
     const range = document.createRange();
     let found = false;
     for (const line of field.querySelectorAll('.cm-line')) {
       const start = line.textContent.indexOf(arguments[1]);
       if (start < 0) continue;
       const end = start + arguments[1].length;
       const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
       let offset = 0;
       for (let node = walker.nextNode(); node; node = walker.nextNode()) {
         const length = node.textContent.length;
         if (start >= offset && start <= offset + length && !found) { range.setStart(node, start - offset); found = true; }
         if (end >= offset && end <= offset + length) { range.setEnd(node, end - offset); break; }
         offset += length;
       }
       break;
     }
     if (!found) return null;
     const box = range.getBoundingClientRect();
     return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`,
    fieldSelector,
    piece,
  )) as { x: number; y: number } | null;
  if (!at) throw new Error(`${fieldSelector} does not show ${JSON.stringify(piece)}`);
  const mouse = browser.action('pointer', { parameters: { pointerType: 'mouse' } }).move({ origin: 'viewport', x: at.x, y: at.y, duration: 60 });
  if (how === 'right') mouse.down({ button: 2 }).pause(80).up({ button: 2 });
  else mouse.down({ button: 0 }).up({ button: 0 }).pause(60).down({ button: 0 }).up({ button: 0 });
  await mouse.perform();
}

/**
 * Presses keys while a modifier is held (Ctrl+A). Not for Shift: after Shift was held in an
 * action, the driver's later typing loses its Shift ("_" comes out as "-").
 */
export async function pressWith(browser: Browser, modifier: string, ...keys: string[]): Promise<void> {
  const action = browser.action('key').down(modifier);
  for (const key of keys) action.down(key).up(key);
  await action.up(modifier).perform();
}

/**
 * Clicks into a field, erases it with Ctrl+A and Backspace, and types the text as key events to
 * the focused field (the driver's own typing, which presses Shift where a character needs it).
 */
export async function typeByKeys(browser: Browser, selector: string, text: string): Promise<void> {
  await pointerClick(browser, selector);
  await pressWith(browser, Key.Control, 'a');
  await pressKeys(browser, Key.Backspace);
  if (text) await browser.$(selector).addValue(text);
  // A completion list opened by the typing is closed, as a person does before moving on.
  await pressKeys(browser, Key.Escape);
  const field = browser.$(selector);
  await waitFor(`${selector} to read ${JSON.stringify(text)}`, async () => (await field.getValue()) === text, 5000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it reads ${JSON.stringify(await field.getValue())}`);
  });
}

/** Presses Exec with the mouse and waits until the run has ended (the result fields were empty). */
export async function pressExec(browser: Browser): Promise<RunOutcome> {
  await pointerClick(browser, '[data-testid="direct-exec"]');
  await waitFor(
    'the run to end',
    async () => readStores<boolean>(browser, `(s => !s.executing && (s.resultTime !== null || s.resultErrorKey !== null))(pinia._s.get('direct-query'))`),
    30000,
  );
  return readOutcome(browser);
}

export interface RunOutcome {
  succeeded: boolean;
  errorText: string | null;
  title: string | null;
  data: unknown;
  responseShown: boolean;
}

/** Presses Exec (answering a DELETE confirmation when asked) and waits for the run to end. */
export async function execRequest(browser: Browser, confirmDelete = true): Promise<RunOutcome> {
  await browser.execute(`${STORES} pinia._s.get('direct-query').resultTime = null; pinia._s.get('direct-query').resultErrorKey = null;`);
  await browser.$('[data-testid="direct-exec"]').click();
  const method = await readStores<string>(browser, `pinia._s.get('direct-query').query.direct_query_type`);
  if (method === 'DELETE') {
    await browser.$('.confirm-dialog').waitForExist({ timeout: 5000 });
    assert.match(await deleteQuestion(browser), /^Run this DELETE request\?\n\nHost: \S+\nPath: \/\S/);
    await browser.$(confirmDelete ? '.confirm-dialog__ok' : '.confirm-dialog__cancel').click();
    if (!confirmDelete) return readOutcome(browser);
  }
  await waitFor(
    'the run to end',
    async () => readStores<boolean>(browser, `(s => !s.executing && (s.resultTime !== null || s.resultErrorKey !== null))(pinia._s.get('direct-query'))`),
    30000,
  );
  return readOutcome(browser);
}

/** The DELETE question as the dialog shows it, lines kept. */
export async function deleteQuestion(browser: Browser): Promise<string> {
  return String(await browser.execute(`return document.querySelector('.confirm-dialog__message')?.innerText ?? '';`));
}

export async function readOutcome(browser: Browser): Promise<RunOutcome> {
  return (await browser.execute(`${STORES}
    const s = pinia._s.get('direct-query');
    const text = (sel) => document.querySelector(sel)?.textContent.trim() ?? null;
    return {
      succeeded: s.resultErrorKey === null && s.resultTime !== null,
      errorText: text('[data-testid="direct-response"] .results-viewer__error'),
      title: text('[data-testid="direct-response"] .results-viewer__title'),
      data: s.resultData === undefined ? null : s.resultData,
      responseShown: !!document.querySelector('[data-testid="direct-response"]'),
    };`)) as RunOutcome;
}

/** The shell command the viewer tab shows for the current request. */
export async function previewCommand(browser: Browser): Promise<string> {
  await browser.$('[data-tab="viewer"]').click();
  const pre = browser.$('[data-testid="direct-preview"]');
  await pre.waitForExist({ timeout: 5000 });
  return (await browser.execute(`return document.querySelector('[data-testid="direct-preview"]').textContent;`)) as string;
}

/** Runs a copied command line in bash; gives curl's HTTP status (000 when it sent nothing). */
export function runCommandInShell(command: string): { status: string; exitCode: number } {
  try {
    const out = execFileSync('bash', ['-c', `${command} -o /dev/null -w '%{http_code}'`], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 30000 });
    return { status: out.trim(), exitCode: 0 };
  } catch (error) {
    const e = error as { status?: number; stdout?: string };
    return { status: String(e.stdout ?? '').trim() || '000', exitCode: e.status ?? -1 };
  }
}

/** GET through curl straight to the cluster (for checking what a run did). */
export function clusterGet(url: string): { status: number; body: string } {
  const out = execFileSync('curl', ['-sS', '-w', '\n%{http_code}', url], { encoding: 'utf8' });
  const at = out.lastIndexOf('\n');
  return { status: Number(out.slice(at + 1)), body: out.slice(0, at) };
}

export function clusterDelete(url: string): void {
  execFileSync('curl', ['-sS', '-o', '/dev/null', '-X', 'DELETE', url]);
}
