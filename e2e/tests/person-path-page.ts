// What the person's-path suites share: reaching a cluster and a view with the mouse and the
// keyboard only, and reading back what the screen shows.
import { reportedVersion, versionStatus, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { click, Key, press, shownText, typeInto } from '../lib/pointer.js';

const HOST = '[data-testid="host-input"]';
const STATUS = '[data-testid="connection-status"]';

/** The status line and whether the connect button is pressable, as the bar shows them. */
export async function barShows(browser: Browser): Promise<{ status: string; busy: boolean }> {
  const status = (await shownText(browser, STATUS)) ?? '';
  const busy = !(await browser.$('[data-testid="connect-button"]').isEnabled());
  return { status, busy };
}

/**
 * Clicks into the host field, replaces its text by typing the address, and presses Enter. Waits
 * until the bar shows the product and the version the cluster itself reports.
 */
export async function connectByTyping(browser: Browser, cluster: Pick<MatrixCluster, 'url' | 'productName'>): Promise<string> {
  const expected = versionStatus(cluster.productName, await reportedVersion(cluster.url));
  await typeInto(browser, HOST, cluster.url);
  await press(browser, Key.Enter);
  return waitFor(
    `the bar to show "${expected}"`,
    async () => {
      const shown = await barShows(browser);
      return !shown.busy && shown.status === expected ? shown.status : undefined;
    },
    30000,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it shows ${JSON.stringify(await barShows(browser))}`);
  });
}

/** Connects by typing unless the bar already shows this cluster connected. */
export async function useCluster(browser: Browser, cluster: MatrixCluster): Promise<void> {
  const host = await browser.$(HOST).getValue();
  const expected = versionStatus(cluster.productName, await reportedVersion(cluster.url));
  const shown = await barShows(browser);
  if (host === cluster.url && shown.status === expected && !shown.busy) return;
  await connectByTyping(browser, cluster);
}

/** Clicks a tab of the strip and waits until its view is on screen. */
export async function openView(browser: Browser, tab: 'constructor' | 'direct' | 'history' | 'compare' | 'cluster' | 'indexes', viewSelector: string): Promise<void> {
  await click(browser, `a[data-tab="${tab}"]`);
  await browser.$(viewSelector).waitForDisplayed({ timeout: 10000 });
}

/** Text of an element as the person reads it (rendered text, lines kept), or '' when absent. */
export async function readableText(browser: Browser, selector: string): Promise<string> {
  return String((await browser.execute(`return document.querySelector(arguments[0])?.innerText ?? '';`, selector)) ?? '');
}

/** The first element of `selector` whose shown text is exactly `text`, once there is one. */
export async function elementShowing(browser: Browser, selector: string, text: string, timeoutMs = 10000): Promise<WebdriverIO.Element> {
  const position = await waitFor(
    `${selector} showing ${JSON.stringify(text)}`,
    async () => {
      const at = (await browser.execute(
        `return [...document.querySelectorAll(arguments[0])].findIndex((el) => el.innerText.trim() === arguments[1]);`,
        selector,
        text,
      )) as number;
      return at >= 0 ? at : undefined;
    },
    timeoutMs,
  );
  return (await browser.$$(selector).getElements())[position];
}
