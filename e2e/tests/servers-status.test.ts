// The status line after a failed connect: the host's own words without internal operation names,
// whole while the bar has room, and whole on request (tooltip, press) once the room runs out.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, enterHost, waitFor, waitForStatus, type Browser } from '../lib/index.js';

interface StatusLook {
  text: string;
  title: string | null;
  cut: boolean;
  role: string | null;
  expanded: string | null;
}

function statusLook(browser: Browser): Promise<StatusLook> {
  return browser.execute(
    `const el = document.querySelector('[data-testid="connection-status"]');
     return { text: el.textContent, title: el.getAttribute('title'), cut: el.scrollWidth > el.clientWidth,
              role: el.getAttribute('role'), expanded: el.getAttribute('aria-expanded') };`,
  ) as Promise<StatusLook>;
}

describe('the status of a failed connect', () => {
  const app = appPerSuite({ window: [1600, 800] });

  test('an unknown host is told in the host words, whole while there is room and on request when cut', async () => {
    const { browser } = app();
    await enterHost(browser, 'http://no-such-cluster-for-the-status-line.invalid:9200');
    const full = await waitForStatus(browser, /no-such-cluster-for-the-status-line\.invalid/);
    assert.match(full, /resolve/i);
    assert.doesNotMatch(full, /\b(httpFetch|httpSend|httpReadBody):/);

    const wide = await statusLook(browser);
    assert.deepEqual(wide, { text: full, title: full, cut: false, role: null, expanded: null }, 'not cut while the bar has room');

    await browser.setWindowSize(1000, 800);
    try {
      const narrow = await waitFor('the status to be cut', async () => {
        const look = await statusLook(browser);
        return look.cut && look.role === 'button' ? look : undefined;
      });
      assert.equal(narrow.title, full, 'the whole text is the tooltip');
      assert.equal(narrow.expanded, 'false');

      await browser.$('[data-testid="connection-status"]').click();
      const opened = await waitFor('the whole status', async () => {
        const look = await statusLook(browser);
        return look.expanded === 'true' ? look : undefined;
      });
      assert.equal(opened.text, full);
      assert.equal(opened.cut, false, 'the whole text is on screen');

      await browser.keys('Enter');
      await waitFor('the status to be one line again', async () => ((await statusLook(browser)).expanded === 'false' ? true : undefined));
    } finally {
      await browser.setWindowSize(1600, 800);
    }
  });
});
