// Typing into a field while the window loses the focus and gets it back. Another window (here a
// second app starting, then closing) takes the focus; when it comes back, the web view gives it
// to the field that had it, with a focus event. Fields that select their text when entered must
// not take that for entering: the next key would replace what was typed so far.
// The apps run on a display of their own, so that no other test's windows take part.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp, waitFor, type App, type Browser } from '../lib/index.js';
import { startXvfb } from '../lib/display.js';
import type { ManagedProcess } from '../lib/processes.js';
import { openDirect } from './directPage.js';

const hasFocus = async (browser: Browser) => (await browser.execute('return document.hasFocus();')) as boolean;

describe('typing while the window loses and regains the focus', () => {
  let xvfb: ManagedProcess | undefined;
  let display = '';
  let app: App | undefined;

  before(async () => {
    ({ display, process: xvfb } = await startXvfb());
    app = await launchApp({ env: { DISPLAY: display } });
    // Covers the middle of the screen, where the pointer rests: the focus returns to it.
    await app.browser.setWindowSize(1400, 1000);
  });
  after(async () => {
    await app?.close();
    await xvfb?.stop();
  });

  /** Another app takes the window focus and gives it back when it ends. */
  async function focusGoesAwayAndBack(browser: Browser): Promise<void> {
    const other = await launchApp({ env: { DISPLAY: display } });
    try {
      await waitFor('the window to lose the focus', async () => !(await hasFocus(browser)), 10000);
    } finally {
      await other.close();
    }
    await waitFor('the window to get the focus back', () => hasFocus(browser), 10000);
  }

  for (const variable of ['new_index', 'index']) {
    test(`the value of a variable named ${variable} keeps what was typed before`, async () => {
      const { browser } = app!;
      await openDirect(browser);
      await browser.$('.direct-view__add-variable').click();
      const rows = await browser.$$('[data-testid="direct-variable"]');
      const row = rows[(await rows.length) - 1];
      await row.$('.direct-view__var-name').setValue(variable);
      const value = row.$('.direct-view__var-value input');
      await value.click();
      await value.addValue('zt-typed-');
      await focusGoesAwayAndBack(browser);
      await value.addValue('key-by-key');
      assert.equal(await value.getValue(), 'zt-typed-key-by-key');
      await row.$('.direct-view__remove-variable').click();
    });
  }
});
