// The application shell in the real app: stored language, settings panel, tab strip,
// the modal prompt and saving a file into Downloads.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { launchApp, waitFor, type App, type Browser } from '../lib/index.js';

const FIRST_TAB = `return document.querySelector('.tab-strip__label')?.textContent ?? null;`;

// The page's stores, reached through the mounted application (for driving what no view offers yet).
const STORES = `const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;`;

async function setInnerSize(browser: Browser, width: number, height: number): Promise<void> {
  await browser.setWindowSize(width, height);
  for (let i = 0; i < 3; i++) {
    const [innerWidth, innerHeight] = (await browser.execute('return [window.innerWidth, window.innerHeight]')) as [number, number];
    if (innerWidth === width && innerHeight === height) return;
    const rect = await browser.getWindowSize();
    await browser.setWindowSize(rect.width + width - innerWidth, rect.height + height - innerHeight);
  }
  assert.deepEqual(await browser.execute('return [window.innerWidth, window.innerHeight]'), [width, height]);
}

async function tabLabels(browser: Browser): Promise<string[]> {
  return (await browser.execute(
    `return [...document.querySelectorAll('.tab-strip__label')].map((el) => el.textContent);`,
  )) as string[];
}

describe('application shell', () => {
  let app: App;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  test('opens on the constructor tab in English', async () => {
    const { browser } = app;
    assert.match(String(await browser.execute('return location.hash')), /^#\/constructor$/);
    assert.equal(await browser.execute(FIRST_TAB), 'Constructor query');
  });

  test('tab strip shows short labels at 720 px and full labels at 721 px', async () => {
    const { browser } = app;
    await setInnerSize(browser, 720, 700);
    await waitFor('short labels', async () => (await tabLabels(browser))[0] === 'Constructor', 5000);
    assert.deepEqual(await tabLabels(browser), ['Constructor', 'Direct', 'History', 'Compare JSON', 'Cluster', 'Indexes']);
    await setInnerSize(browser, 721, 700);
    await waitFor('full labels', async () => (await tabLabels(browser))[0] === 'Constructor query', 5000);
    assert.deepEqual(await tabLabels(browser), ['Constructor query', 'Direct query', 'History', 'Compare JSON', 'Cluster', 'Indexes']);
  });

  test('settings panel stays 8 px inside the right window edge', async () => {
    const { browser } = app;
    // Wide enough for the server bar to show the settings button rather than its compact menu.
    await setInnerSize(browser, 1100, 700);
    await browser.$('.settings-menu__button').click();
    const panel = await browser.$('.settings-menu__panel');
    await panel.waitForDisplayed({ timeout: 5000 });
    const [right, innerWidth] = (await browser.execute(
      `const r = document.querySelector('.settings-menu__panel').getBoundingClientRect(); return [r.right, window.innerWidth];`,
    )) as [number, number];
    assert.ok(innerWidth - right >= 8, `panel right edge ${right} in a window ${innerWidth} wide`);
    const buttonRight = (await browser.execute(
      `return document.querySelector('.settings-menu__button').getBoundingClientRect().right;`,
    )) as number;
    if (buttonRight > innerWidth - 8) assert.equal(Math.round(innerWidth - right), 8);
    // A click outside closes it.
    await browser.$('.app-layout__main').click();
    await panel.waitForExist({ reverse: true, timeout: 5000 });
  });

  test('Escape answers a prompt with nothing, Enter with the text as typed', async () => {
    const { browser } = app;
    const open = `${STORES}
      window.__answer = 'pending';
      pinia._s.get('confirmDialog').prompt('Name?', 'Title', 'start').then((a) => { window.__answer = a; });`;
    await browser.execute(open);
    await browser.$('.confirm-dialog__input').waitForDisplayed({ timeout: 5000 });
    await browser.keys('Escape');
    await waitFor('the prompt to close', async () => (await browser.execute('return window.__answer')) !== 'pending', 5000);
    assert.equal(await browser.execute('return window.__answer'), null);

    await browser.execute(open);
    const input = await browser.$('.confirm-dialog__input');
    await input.waitForDisplayed({ timeout: 5000 });
    // The initial text is selected: typing replaces it.
    await browser.keys([' two words ']);
    await browser.keys('Enter');
    await waitFor('the prompt to close', async () => (await browser.execute('return window.__answer')) !== 'pending', 5000);
    assert.equal(await browser.execute('return window.__answer'), ' two words ');
    assert.equal(await browser.$('.confirm-dialog').isExisting(), false);
  });

  test('saving a text file writes the confirmed name into Downloads', async () => {
    const { browser } = app;
    await browser.execute(`${STORES}
      window.__saved = 'pending';
      pinia._s.get('platform').context.platform
        .saveTextFile({ contents: 'a,b\\nü,1\\n', defaultFileName: 'report.csv' })
        .then((ok) => { window.__saved = ok; });`);
    const input = await browser.$('.confirm-dialog__input');
    await input.waitForDisplayed({ timeout: 5000 });
    assert.equal(await input.getValue(), 'report.csv');
    await browser.keys(['../out/name']);
    await browser.keys('Enter');
    await waitFor('the file to be saved', async () => (await browser.execute('return window.__saved')) !== 'pending', 10000);
    assert.equal(await browser.execute('return window.__saved'), true);
    // Path pieces of the answer never leave Downloads.
    assert.deepEqual(await fs.readdir(app.downloadsDir), ['__out_name.csv']);
    assert.equal(await fs.readFile(path.join(app.downloadsDir, '__out_name.csv'), 'utf8'), 'a,b\nü,1\n');
  });

  test('a stored language shows from the first screen and a switch survives a restart', async () => {
    const { browser } = app;
    await browser.execute(`localStorage.setItem('app_locale', '"de"');`);
    await app.restart();
    assert.equal(await browser.execute(FIRST_TAB), 'Query-Konstruktor');
    assert.equal(await browser.execute('return document.documentElement.lang'), 'de');

    await setInnerSize(browser, 1100, 700);
    await browser.$('.settings-menu__button').click();
    await browser.$('.locale-switcher__trigger').click();
    await browser.$('.locale-switcher__option[data-locale="ja"]').click();
    await waitFor('Japanese labels', async () => (await browser.execute(FIRST_TAB)) === 'クエリビルダー', 5000);
    assert.equal(await browser.execute(`return localStorage.getItem('app_locale')`), '"ja"');

    await app.restart();
    assert.equal(await browser.execute(FIRST_TAB), 'クエリビルダー');
  });
});
