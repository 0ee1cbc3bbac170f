// Replies that are not JSON, read as text on screen. A person types a _cat request into the direct
// query view by keys, runs it with a pointer click and reads the table the cluster wrote; the Copy
// button takes the whole text. A reply of megabytes of text (what a proxy in front of a cluster
// may send; no test cluster writes one) draws only what is in view and still scrolls to its end.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'webdriverio';
import {
  APP_ORIGIN,
  appPerSuite,
  connect,
  readClipboard,
  startHttpServer,
  testOnClusters,
  waitFor,
  type Browser,
} from '../lib/index.js';

const RESPONSE = '[data-testid="direct-response"]';
const URL_FIELD = '[data-testid="direct-url"]';

/** Moves the mouse to the middle of an element, presses and releases the left button there. */
async function pointerClick(browser: Browser, selector: string): Promise<void> {
  await browser.$(selector).waitForDisplayed({ timeout: 10000 });
  // Found again once shown: an element looked up before it existed carries no reference to it.
  const element = await browser.$(selector);
  await browser
    .action('pointer', { parameters: { pointerType: 'mouse' } })
    .move({ origin: element, duration: 60 })
    .down({ button: 0 })
    .pause(90)
    .up({ button: 0 })
    .perform();
}

async function pressKeys(browser: Browser, ...keys: string[]): Promise<void> {
  const action = browser.action('key');
  for (const key of keys) action.down(key).up(key);
  await action.perform();
}

async function chord(browser: Browser, modifier: string, key: string): Promise<void> {
  await browser.action('key').down(modifier).down(key).up(key).up(modifier).perform();
}

/** The element's rendered text (innerText keeps the line breaks between lines), or null. */
async function shownText(browser: Browser, selector: string): Promise<string | null> {
  const text = await browser.execute(`const el = document.querySelector(arguments[0]); return el ? el.innerText : null;`, selector);
  return typeof text === 'string' ? text : null;
}

/** Opens the direct query's editor and makes the method GET with the keyboard. */
async function openDirectEditorWithGet(browser: Browser): Promise<void> {
  await pointerClick(browser, 'a[data-tab="direct"]');
  await pointerClick(browser, '[data-tab="editor"]');
  const method = browser.$('[data-testid="direct-method"]');
  if ((await method.getValue()) === 'GET') return;
  // From the path field, Shift+Tab reaches the method list; typing G picks GET.
  await pointerClick(browser, URL_FIELD);
  await browser.action('key').down(Key.Shift).down(Key.Tab).up(Key.Tab).up(Key.Shift).perform();
  await pressKeys(browser, 'g');
  await waitFor('the method to read GET', async () => (await method.getValue()) === 'GET', 5000);
}

/** Types a path over the path field, presses Exec with the mouse and waits for the reply's text. */
async function runAndReadText(browser: Browser, path: string): Promise<string> {
  const field = browser.$(URL_FIELD);
  await pointerClick(browser, URL_FIELD);
  await chord(browser, Key.Control, 'a');
  await pressKeys(browser, Key.Backspace, ...path);
  await waitFor(`the path field to read ${path}`, async () => (await field.getValue()) === path, 5000);
  // The reply's time is shown to the second, so two replies within one second read alike: a new
  // reply is told by its text, which differs between the requests of this file.
  const before = await shownText(browser, `${RESPONSE} [data-testid="reply-text"]`);
  await pointerClick(browser, '[data-testid="direct-exec"]');
  return waitFor(
    `the reply of ${path} on screen`,
    async () => {
      const time = await shownText(browser, `${RESPONSE} .results-viewer__time`);
      const error = await shownText(browser, `${RESPONSE} .results-viewer__error, ${RESPONSE} .json-tree-error`);
      if (error !== null) throw new Error(`${path} shows an error: ${error}`);
      const text = await shownText(browser, `${RESPONSE} [data-testid="reply-text"]`);
      return time !== null && text !== null && text !== before ? text : undefined;
    },
    30000,
  );
}

describe('replies that are not JSON, read as text', () => {
  const app = appPerSuite({ window: [1280, 900] });

  testOnClusters('all', '_cat/indices and _cat/health typed and run show their text', async (cluster) => {
    const { browser } = app();
    const bar = await connect(browser, cluster.url);
    assert.ok(!bar.failed, `connected to ${cluster.url}: ${bar.text}`);
    await openDirectEditorWithGet(browser);

    const indices = await runAndReadText(browser, '_cat/indices');
    for (const name of ['notes', 'products', 'customers', 'orders-2024.01']) {
      assert.match(indices, new RegExp(`^(green|yellow|red)\\s+open\\s+${name.replace('.', '\\.')}\\s`, 'm'), indices);
    }
    assert.equal(await browser.$(`${RESPONSE} .results-viewer__view`).isExisting(), false, 'no JSON views are offered');
    const replyText = (await browser.execute(
      `return document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('direct-query').resultText;`,
    )) as string;
    assert.equal(indices, replyText.replace(/\n$/, ''), 'every line is shown as the cluster wrote it');

    await pointerClick(browser, `${RESPONSE} .reply-text__copy`);
    assert.equal(await shownText(browser, `${RESPONSE} .reply-text__copy`), 'Copied');
    assert.equal(await readClipboard(browser), replyText);

    const health = await runAndReadText(browser, '_cat/health');
    assert.match(health, /^\d+ \d\d:\d\d:\d\d \S+ (green|yellow|red) \d+ \d+ /);
    assert.equal(health.split('\n').length, 1, health);
  });
});

describe('a reply of megabytes of text', () => {
  const app = appPerSuite({ window: [1280, 900] });
  const LINES = 200_000;
  const LONG_LINE = 3;
  const lineAt = (i: number) => (i === LONG_LINE ? `line ${i} ${'y'.repeat(20_000)}` : `line ${i} ${'x'.repeat(40)}`);
  const body = Array.from({ length: LINES }, (_, i) => lineAt(i)).join('\n') + '\n';

  test('draws only the lines in view, scrolls to the last line and copies the whole text', async () => {
    const server = await startHttpServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/plain; charset=utf-8' });
      res.end(body);
    });
    try {
      const { browser } = app();
      const query = new URLSearchParams({ host: server.url, path: 'big.txt' });
      await browser.url(`${APP_ORIGIN}/__test__/results.html?${query}`);
      await waitFor(
        'the reply to be shown',
        async () => (await browser.execute(`return document.querySelector('.results-test-page')?.dataset.state ?? null;`)) === 'done',
        60000,
      );
      const drawn = () => browser.execute(`return document.querySelectorAll('.reply-text__line').length;`) as Promise<number>;
      assert.ok((await drawn()) < 500, `${await drawn()} of ${LINES} lines drawn`);
      const first = (await shownText(browser, '[data-testid="reply-text"]'))!.split('\n');
      assert.equal(first[0], lineAt(0));
      assert.equal(first[LONG_LINE], `line ${LONG_LINE} ${'y'.repeat(5000 - `line ${LONG_LINE} `.length)}…`);
      assert.match((await shownText(browser, '.reply-text__note'))!, /5000/);

      // A click into the text and End, as a person goes to the end of a long text.
      await pointerClick(browser, '.reply-text__box');
      await pressKeys(browser, Key.End);
      await waitFor(
        'the last line to be drawn',
        async () => ((await shownText(browser, '[data-testid="reply-text"]')) ?? '').trimEnd().endsWith(lineAt(LINES - 1)),
        10000,
      ).catch(async (e) => {
        const box = await browser.execute(
          `const b = document.querySelector('.reply-text__box');
           return JSON.stringify({ scrollTop: b.scrollTop, scrollHeight: b.scrollHeight, focused: document.activeElement?.className });`,
        );
        throw new Error(`${(e as Error).message}; the text box: ${box}`);
      });
      assert.ok((await drawn()) < 500, `${await drawn()} lines drawn at the end`);

      await pointerClick(browser, '.reply-text__copy');
      const copied = await readClipboard(browser);
      assert.equal(copied.length, body.length);
      assert.ok(copied === body, 'the clipboard holds the whole reply');
    } finally {
      server.close();
    }
  });
});
