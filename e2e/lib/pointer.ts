// Real input for the person's-path suites: the mouse and the keyboard through WebDriver actions,
// never a value, a focus or a blur set by a page script. What these helpers read back is what
// the screen shows.
import { Key } from 'webdriverio';
import type { Browser } from './app.js';
import { waitFor } from './processes.js';

export { Key };

type Target = string | WebdriverIO.Element | ChainablePromiseElement;
type ChainablePromiseElement = ReturnType<Browser['$']>;

/** How long a hand holds the button down in a click: long enough for the page to react to the press. */
export const PRESS_MS = 90;

async function elementOf(browser: Browser, target: Target): Promise<WebdriverIO.Element> {
  const element = (typeof target === 'string' ? await browser.$(target) : await target) as WebdriverIO.Element;
  await element.waitForDisplayed({ timeout: 10000 });
  // Found again once shown: an element looked up before it existed carries no reference to it,
  // and the pointer action would have nothing to move to.
  return typeof target === 'string' ? ((await browser.$(target)) as unknown as WebdriverIO.Element) : element;
}

/**
 * Brings an element into the window before the pointer goes to it, as a person scrolls to
 * what they want to press (only the window's scroll position changes). A person aims at the part
 * of the element they can see: an editor's text taller than its scrolled box shows only its top.
 * Answers what lies on top at that point (a description of another element covering it, or
 * null) and the point in the window.
 */
async function bringIntoView(browser: Browser, element: WebdriverIO.Element): Promise<{ covering: string | null; x: number; y: number }> {
  return (await browser.execute(
    `const target = arguments[0];
     const seen = () => {
       const r = target.getBoundingClientRect();
       let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
       for (let e = target.parentElement; e && e !== document.documentElement; e = e.parentElement) {
         const style = getComputedStyle(e);
         if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
         const c = e.getBoundingClientRect();
         [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
       }
       [left, top, right, bottom] = [Math.max(left, 0), Math.max(top, 0), Math.min(right, innerWidth), Math.min(bottom, innerHeight)];
       return right > left && bottom > top ? [(left + right) / 2, (top + bottom) / 2] : [-1, -1];
     };
     let [x, y] = seen();
     if (x < 0 || y < 0) {
       target.scrollIntoView({ block: 'center', inline: 'nearest' });
       [x, y] = seen();
     }
     const offset = { x: Math.round(x), y: Math.round(y) };
     const top = document.elementFromPoint(x, y);
     if (!top || top === target || target.contains(top)) return { covering: null, ...offset };
     const name = (el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + [...el.classList].map((c) => '.' + c).join('');
     const covering = top.closest('[class]') ?? top;
     return { covering: name(covering) + ' "' + (covering.innerText ?? '').trim().slice(0, 60) + '"', ...offset };`,
    element,
  )) as { covering: string | null; x: number; y: number };
}

/**
 * Moves the mouse to the middle of an element, presses the left button, holds it for a moment
 * and releases it where the pointer is: whatever moved under the pointer during the press gets
 * the release. No script clicks.
 */
export async function click(browser: Browser, target: Target, options: { holdMs?: number } = {}): Promise<void> {
  const element = await elementOf(browser, target);
  const { covering, x, y } = await bringIntoView(browser, element);
  // A hand would press what lies on top, not the control meant: say so instead of pressing.
  if (covering !== null) throw new Error(`${typeof target === 'string' ? target : 'the element'} is covered by ${covering}`);
  await browser
    .action('pointer', { parameters: { pointerType: 'mouse' } })
    .move({ origin: 'viewport', x, y, duration: 60 })
    .down({ button: 0 })
    .pause(options.holdMs ?? PRESS_MS)
    .up({ button: 0 })
    .perform();
}

/** Moves the mouse to the middle of the part of an element in sight, without pressing. */
export async function hover(browser: Browser, target: Target): Promise<void> {
  const element = await elementOf(browser, target);
  const { x, y } = await bringIntoView(browser, element);
  await browser.action('pointer', { parameters: { pointerType: 'mouse' } }).move({ origin: 'viewport', x, y, duration: 100 }).perform();
}

/** Presses and releases each key in turn on what has the keyboard focus (`Key.Enter`, 'a', …). */
export async function press(browser: Browser, ...keys: string[]): Promise<void> {
  const action = browser.action('key');
  for (const key of keys) action.down(key).up(key);
  await action.perform();
}

/** Types a text key by key (each key pressed and released) into what has the keyboard focus. */
export async function type(browser: Browser, text: string): Promise<void> {
  if (text !== '') await press(browser, ...text);
}

/** Holds a modifier while pressing a key, as in Ctrl+A. */
export async function chord(browser: Browser, modifier: string, key: string): Promise<void> {
  await browser.action('key').down(modifier).down(key).up(key).up(modifier).perform();
}

/** Selects everything in the focused field with Ctrl+A and erases it with Backspace. */
export async function eraseFocused(browser: Browser): Promise<void> {
  await chord(browser, Key.Control, 'a');
  await press(browser, Key.Backspace);
}

/**
 * Clicks into a field, erases what it holds with the keyboard and types the text, then waits
 * until the field shows it.
 */
export async function typeInto(browser: Browser, target: Target, text: string): Promise<void> {
  const element = await elementOf(browser, target);
  await click(browser, element);
  await eraseFocused(browser);
  await type(browser, text);
  await waitFor(`the field to show ${JSON.stringify(text)}`, async () => (await element.getValue()) === text, 5000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it shows ${JSON.stringify(await element.getValue())}`);
  });
}

/**
 * The text an element shows (its rendered text, trimmed), or null when it is not on the page.
 * Read by a page script: WebKitWebDriver's own element text comes back empty for some elements.
 */
export async function shownText(browser: Browser, selector: string): Promise<string | null> {
  const text = await browser.execute(`const el = document.querySelector(arguments[0]); return el ? el.innerText : null;`, selector);
  return typeof text === 'string' ? text.trim() : null;
}

/** Waits until the element's shown text matches; answers it. */
export async function waitForText(browser: Browser, selector: string, pattern: RegExp, timeoutMs = 20000): Promise<string> {
  return waitFor(
    `${selector} to show ${pattern}`,
    async () => {
      const text = await shownText(browser, selector);
      return text !== null && pattern.test(text) ? text : undefined;
    },
    timeoutMs,
  ).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it shows ${JSON.stringify(await shownText(browser, selector))}`);
  });
}
