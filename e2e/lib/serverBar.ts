// Driving the server bar of the running app: the host field, the connection status and the
// authentication panel.
import { waitFor } from './processes.js';
import type { Browser } from './app.js';

const HOST_INPUT = '[data-testid="host-input"]';
const STATUS = `return document.querySelector('[data-testid="connection-status"]')?.textContent ?? '';`;

export async function statusText(browser: Browser): Promise<string> {
  return String(await browser.execute(STATUS));
}

/**
 * Waits until no attempt runs and the status matches; with `changedFrom`, also until the text
 * differs from that earlier one (key presses reach the page a little after the action returns).
 */
export async function waitForStatus(browser: Browser, pattern: RegExp, changedFrom?: string, timeoutMs = 20000): Promise<string> {
  return waitFor(
    `status matching ${pattern}`,
    async () => {
      const text = await statusText(browser);
      const busy = await browser.execute(`return document.querySelector('[data-testid="connect-button"]').disabled;`);
      return !busy && pattern.test(text) && text !== changedFrom ? text : undefined;
    },
    timeoutMs,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; status is ${JSON.stringify(await statusText(browser))}`);
  });
}

/** Puts a host text into the bar's field and presses Enter there. */
export async function connectTo(browser: Browser, text: string): Promise<void> {
  await browser.execute(`
    const input = document.querySelector('${HOST_INPUT}');
    input.focus();
    input.value = ${JSON.stringify(text)};
    input.dispatchEvent(new Event('input', { bubbles: true }));
  `);
  await browser.keys('Enter');
}

export async function hostValue(browser: Browser): Promise<string> {
  return String(await browser.execute(`return document.querySelector('${HOST_INPUT}').value;`));
}

export async function storedValue(browser: Browser, key: string): Promise<unknown> {
  const text = await browser.execute(`return localStorage.getItem(${JSON.stringify(key)});`);
  return text === null ? null : JSON.parse(String(text));
}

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
