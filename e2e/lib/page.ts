// Helpers that drive the interface the way a user does, shared by the suites.
import type { Browser } from './app.js';
import { waitFor } from './processes.js';

const HOST_INPUT = '[data-testid="host-input"]';
const STATUS = '[data-testid="connection-status"]';

export interface BarState {
  text: string;
  // Not named "error": WebdriverIO takes a result with an "error" key for a failed command.
  failed: boolean;
  busy: boolean;
  /** What follows a connect (the catalog, a re-run of the form) still runs; the status says so with aria-busy. */
  settling: boolean;
}

/** The server bar's status text, whether it is marked as an error, and whether an attempt runs. */
export async function barState(browser: Browser): Promise<BarState> {
  return (await browser.execute(`
    const status = document.querySelector('${STATUS}');
    return {
      text: status?.textContent ?? '',
      failed: !!status?.classList.contains('server-bar__status--error'),
      busy: document.querySelector('[data-testid="connect-button"]').disabled,
      settling: status?.getAttribute('aria-busy') === 'true',
    };`)) as BarState;
}

/**
 * Waits until no attempt runs and the status matches; with `changedFrom`, also until the text
 * differs from that earlier one (key presses reach the page a little after the action returns).
 */
export async function waitForStatus(browser: Browser, pattern: RegExp, changedFrom?: string, timeoutMs = 20000): Promise<string> {
  return waitFor(
    `status matching ${pattern}`,
    async () => {
      const state = await barState(browser);
      return !state.busy && pattern.test(state.text) && state.text !== changedFrom ? state.text : undefined;
    },
    timeoutMs,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; status is ${JSON.stringify((await barState(browser)).text)}`);
  });
}

/** Puts a host text into the bar's field (as one paste) and presses Enter there, without waiting. */
export async function enterHost(browser: Browser, text: string): Promise<void> {
  await browser.execute(
    `const input = document.querySelector('${HOST_INPUT}');
     input.focus();
     input.value = arguments[0];
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    text,
  );
  await browser.keys('Enter');
}

/** Types the address over the host field, presses Connect, and waits for the attempt to end. */
export async function connect(browser: Browser, url: string, timeoutMs = 30000): Promise<BarState> {
  const before = (await barState(browser)).text;
  const input = browser.$(HOST_INPUT);
  await input.click();
  await browser.keys(['Control', 'a']);
  await browser.keys('Backspace');
  await input.addValue(url);
  await browser.$('[data-testid="connect-button"]').click();
  return waitFor(
    `the connection attempt to ${url} to end`,
    async () => {
      const state = await barState(browser);
      // A person sees the catalog and a re-run land before going on; typing earlier races them.
      return !state.busy && !state.settling && state.text !== '' && state.text !== before ? state : undefined;
    },
    timeoutMs,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; bar is ${JSON.stringify(await barState(browser))}`);
  });
}

/** Opens a tab of the strip and waits for its route. */
export async function openTab(browser: Browser, route: string): Promise<void> {
  await browser.$(`a[data-tab="${route}"]`).click();
  await waitFor(`the ${route} tab`, async () => (await browser.execute('return location.hash')) === `#/${route}`, 5000);
}

/** A value of the page's key/value storage, read back as JSON (null when absent). */
export async function storedValue(browser: Browser, key: string): Promise<unknown> {
  const text = await browser.execute(`return localStorage.getItem(arguments[0]);`, key);
  return text === null ? null : JSON.parse(String(text));
}

/** The server bar's status text. */
export async function statusText(browser: Browser): Promise<string> {
  return (await barState(browser)).text;
}

/** The host field's value. */
export async function hostValue(browser: Browser): Promise<string> {
  return String(await browser.execute(`return document.querySelector('${HOST_INPUT}').value;`));
}

/** Opens the authentication panel beside the host field, unless it is open. */
export async function openAuthPanel(browser: Browser): Promise<void> {
  if (!(await browser.$('[data-testid="auth-panel"]').isExisting())) await browser.$('[data-testid="auth-toggle"]').click();
  await browser.$('[data-testid="auth-panel"]').waitForExist({ timeout: 5000 });
}

/** The status text the bar shows once connected to a cluster of that product and version. */
export function versionStatus(productName: string, version: string): string {
  return `Version: ${productName} ${version}`;
}

/** Text as a regular expression that matches exactly that text. */
export function exactly(text: string): RegExp {
  return new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
}

/** Reads the system clipboard from the page; reading needs a real click (on the results' time line). */
export async function readClipboard(browser: Browser): Promise<string> {
  await browser.execute(`window.__clipboard = null;
    document.addEventListener('click', () => {
      navigator.clipboard.readText().then((text) => { window.__clipboard = { text }; }, (e) => { window.__clipboard = { failed: String(e) }; });
    }, { once: true, capture: true });`);
  await browser.$('.results-viewer__time').click();
  const read = await waitFor(
    'the clipboard to be read',
    async () => ((await browser.execute('return window.__clipboard')) as { text?: string; failed?: string } | null) ?? undefined,
    10000,
  );
  if (read.failed !== undefined) throw new Error(`the clipboard could not be read: ${read.failed}`);
  return read.text ?? '';
}
