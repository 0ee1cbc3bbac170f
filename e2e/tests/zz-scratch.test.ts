import { test } from 'node:test';
import { appPerSuite, waitFor } from '../lib/index.js';
import { setViewportSize } from '../lib/layout.js';
const app = appPerSuite({ window: [1280, 800] });
test('shots', async () => {
  const { browser } = app();
  await setViewportSize(browser, 1280, 800);
  await browser.$('a[data-tab="compare"]').click();
  await browser.$('#compare-filter').waitForExist();
  await browser.execute(`document.querySelector('#compare-filter').disabled = false`);
  await browser.saveScreenshot('/tmp/shot-compare.png');
  console.log(await browser.execute(`const out = []; for (const el of document.querySelectorAll('input')) { const before = [el.scrollWidth, el.clientWidth]; const v = el.value; el.value = el.placeholder || 'x'; const after = [el.scrollWidth, el.clientWidth]; el.value = v; out.push([el.type, el.placeholder, before, after]); } return out;`));
});
