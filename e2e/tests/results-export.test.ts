// The results viewer in the real app: a real search against the one-node cluster, shown through
// the test build's results page, switched to the table, downloaded as CSV into Downloads through
// the file-name prompt, and read back byte for byte; "Copy as text" read back from the clipboard.
// The release build carries no test page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { APP_BINARY, APP_ORIGIN, REPO_ROOT, appPerSuite, needClusters, readClipboard, waitFor, type App, type Browser } from '../lib/index.js';

const RELEASE_BINARY = path.join(REPO_ROOT, 'build', 'release', 'zentavo');
const TEST_PAGE_PATH = '/__test__/results.html';

// Nepal is UTC+05:45 all year: a file name in local time instead of UTC cannot pass by chance.
const TIME_ZONE = 'Asia/Kathmandu';
const TIME_ZONE_OFFSET_MINUTES = -345;

// The seeded "notes" index, in rank order (testcluster/seed.sh).
const SEARCH = { path: 'notes/_search', body: '{"sort":[{"rank":"asc"}]}' };

const BOM = '\uFEFF';
// Written out by hand: every cell quoted, inner quotes doubled, a line break kept inside its
// quotes, rows joined by a line feed with none after the last; sorted hits have no score.
const CSV_ALL_COLUMNS =
  BOM +
  [
    '"_id","_score","extra","links","note","place.city","place.country","rank","stars","tags","title"',
    '"n1","","","","first line\nsecond line","Zürich","CH","1","4.5","café, bar","Café ""Zum Löwen"", Zürich"',
    '"n2","","","[{""rel"":""home"",""href"":""https://example.com/a?b=1""}]","","東京","","2","3","","東京の夜"',
    '"n3","","{}","","","","","3","","","plain, with comma"',
  ].join('\n');
const CSV_TWO_HIDDEN =
  BOM +
  [
    '"_id","_score","extra","note","place.city","rank","stars","tags","title"',
    '"n1","","","first line\nsecond line","Zürich","1","4.5","café, bar","Café ""Zum Löwen"", Zürich"',
    '"n2","","","","東京","2","3","","東京の夜"',
    '"n3","","{}","","","3","","","plain, with comma"',
  ].join('\n');

// "Copy as text" in the documents view with the columns note and title: one box per hit, line
// breaks turned into spaces, widths per box counted in UTF-16 code units.
const DOCUMENTS_TEXT = [
  'n1',
  '+-------+--------------------------+',
  '| note  | first line second line   |',
  '| title | Café "Zum Löwen", Zürich |',
  '+-------+--------------------------+',
  '',
  'n2',
  '+-------+------+',
  '| note  |      |',
  '| title | 東京の夜 |',
  '+-------+------+',
  '',
  'n3',
  '+-------+-------------------+',
  '| note  |                   |',
  '| title | plain, with comma |',
  '+-------+-------------------+',
].join('\n');

const PROPOSED_NAME = /^elasticsearch-hits-(\d{4})-(\d{2})-(\d{2})-(\d{2})-(\d{2})-(\d{2})\.csv$/;

function testPageUrl(host: string, request: { path: string; body?: string }): string {
  const query = new URLSearchParams({ host, path: request.path, ...(request.body ? { body: request.body } : {}) });
  return `${APP_ORIGIN}${TEST_PAGE_PATH}?${query}`;
}

/** Opens the results page for the request and waits until its reply is shown. */
async function openResults(app: App, url: string): Promise<void> {
  const { browser } = app;
  await browser.url(url);
  const state = await waitFor(
    'the results page to show its reply',
    async () => {
      const value = (await browser.execute(`return document.querySelector('.results-test-page')?.dataset.state ?? null;`)) as string | null;
      return value === 'done' || value === 'failed' ? value : undefined;
    },
    30000,
  );
  const error = (await browser.execute(`return document.querySelector('.results-viewer__error')?.textContent ?? '';`)) as string;
  assert.equal(state, 'done', `${error}\n${app.log()}`);
  assert.equal(error, '');
}

async function chooseView(browser: Browser, view: 'table' | 'documents'): Promise<void> {
  await browser.$(`.results-viewer__view[data-view="${view}"]`).click();
  await browser.$('.hits-table').waitForDisplayed({ timeout: 5000 });
}

/** Ticks or unticks the named columns in the table's column picker. */
async function toggleColumns(browser: Browser, columns: readonly string[]): Promise<void> {
  if (columns.length === 0) return;
  await browser.$('.hits-table__columns').click();
  for (const column of columns) {
    const box = await browser.$(`//label[contains(@class, "hits-table__pick")][normalize-space(.)="${column}"]/input`);
    await box.click();
  }
  await browser.$('.hits-table__columns').click();
}

function downloads(app: App): string[] {
  return fs.readdirSync(app.downloadsDir).sort();
}

/** Waits for the one file in Downloads and returns its name once its size stops changing. */
async function savedFile(app: App): Promise<string> {
  let lastSize = -1;
  return waitFor(
    'the CSV file in Downloads',
    () => {
      const names = downloads(app);
      if (names.length !== 1) return undefined;
      const size = fs.statSync(path.join(app.downloadsDir, names[0])).size;
      const stable = size > 0 && size === lastSize;
      lastSize = size;
      return stable ? names[0] : undefined;
    },
    10000,
    150,
  );
}

function assertSameBytes(file: string, expected: string): void {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(0, 3).toString('hex'), 'efbbbf', 'starts with the UTF-8 byte order mark');
  assert.equal(bytes.toString('utf8'), expected);
  assert.ok(bytes.equals(Buffer.from(expected, 'utf8')), 'byte for byte');
}

describe('results viewer in the app: Download CSV and Copy as text', { skip: needClusters('ZT_OS_URL') }, () => {
  // Wide enough for the view buttons (a narrower window shows a drop-down instead).
  const running = appPerSuite({ launch: { env: { TZ: TIME_ZONE } }, window: [1280, 900] });

  const cases = [
    { name: 'all columns, the proposed UTC name accepted with Enter', hide: [], answer: null, savedAs: null, expected: CSV_ALL_COLUMNS },
    {
      name: 'two columns hidden, a typed name without extension',
      hide: ['links', 'place.country'],
      answer: 'notes export',
      savedAs: 'notes export.csv',
      expected: CSV_TWO_HIDDEN,
    },
  ];
  for (const { name, hide, answer, savedAs, expected } of cases) {
    test(name, async () => {
      const app = running();
      const { browser } = app;
      for (const file of downloads(app)) fs.rmSync(path.join(app.downloadsDir, file));
      await openResults(app, testPageUrl(process.env.ZT_OS_URL!, SEARCH));
      assert.equal(await browser.execute('return new Date().getTimezoneOffset()'), TIME_ZONE_OFFSET_MINUTES, 'the app runs in the test time zone');
      await chooseView(browser, 'table');
      await toggleColumns(browser, hide);
      const headers = (await browser.execute(
        `return [...document.querySelectorAll('.hits-table__grid thead th')].map((th) => th.textContent.trim());`,
      )) as string[];
      assert.deepEqual(headers, expected.slice(1, expected.indexOf('\n')).split(',').map((cell) => cell.slice(1, -1)));

      const clickedAt = Math.floor(Date.now() / 1000) * 1000;
      await browser.$('.hits-table__csv').click();
      const input = await browser.$('.confirm-dialog__input');
      await input.waitForDisplayed({ timeout: 5000 });
      const answeredAt = Date.now();
      assert.equal(await browser.$('.confirm-dialog__title').getText(), 'Save file');
      assert.equal(await browser.$('.confirm-dialog__message').getText(), 'File name (saved to Downloads):');

      const proposed = await input.getValue();
      const parts = PROPOSED_NAME.exec(proposed);
      assert.ok(parts, `proposed name ${proposed}`);
      const [year, month, day, hour, minute, second] = parts.slice(1).map(Number);
      const namedAt = Date.UTC(year, month - 1, day, hour, minute, second);
      assert.ok(namedAt >= clickedAt && namedAt <= answeredAt, `${proposed} is the UTC time of the click (${new Date(clickedAt).toISOString()})`);

      // The prompt selects the proposed name: typing replaces it.
      if (answer !== null) await browser.keys(answer);
      await browser.keys('Enter');
      await browser.$('.confirm-dialog').waitForExist({ reverse: true, timeout: 5000 });

      const file = await savedFile(app);
      assert.equal(file, savedAs ?? proposed);
      assertSameBytes(path.join(app.downloadsDir, file), expected);
    });
  }

  test('Copy as text in the documents view puts the visible columns on the clipboard', async () => {
    const app = running();
    const { browser } = app;
    await openResults(app, testPageUrl(process.env.ZT_OS_URL!, SEARCH));
    await chooseView(browser, 'documents');
    await browser.$('.hits-table__clear').click();
    await toggleColumns(browser, ['note', 'title']);
    await browser.$('.hits-table__copy').click();
    await waitFor('the copy to be confirmed', async () => (await browser.$('.hits-table__copy').getText()) === 'Copied', 5000);
    assert.equal(await readClipboard(browser), DOCUMENTS_TEXT);
  });
});

describe('the results test page is only in the test build', () => {
  const cases = [
    { build: 'test', binary: APP_BINARY, embedded: true },
    { build: 'release', binary: RELEASE_BINARY, embedded: false },
  ];
  for (const { build, binary, embedded } of cases) {
    test(`${build} build`, { skip: fs.existsSync(binary) ? false : `${binary} is not built` }, () => {
      const bytes = fs.readFileSync(binary);
      // Embedded paths are stored as plain text beside the compressed contents.
      assert.equal(bytes.includes(TEST_PAGE_PATH), embedded);
      if (!embedded) assert.equal(bytes.includes('__test__/'), false, 'no path under __test__/');
    });
  }
});
