// Large replies in the real app, through the test build's results page: a search reply of about
// 10 MB (14,000 hits) shows its first cards, a folded hit of its full-response tree unfolds with
// its whole content, the page keeps answering, a card copies its whole hit; a table of 1000 rows
// scrolls to its last row and downloads all 1000 as CSV. The replies come from a loopback server
// of the test, so that the shared test cluster's indexes stay as other suites count them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import type { ServerResponse } from 'node:http';
import {
  APP_ORIGIN,
  appPerSuite,
  commandName,
  launchApp,
  memoryOf,
  readClipboard,
  startHttpServer,
  waitFor,
  type App,
  type Browser,
  type TestServer,
} from '../lib/index.js';

const BIG_HITS = 14000;
const TABLE_HITS = 1000;

const WORDS = 'cluster shard replica index mapping query filter bucket term match phrase range nested'.split(' ');

function bigHit(i: number) {
  return {
    _index: 'products',
    _id: `doc-${i}`,
    _score: 1 + (i % 97) / 100,
    _source: {
      sku: `SKU-${100000 + i}`,
      name: `${WORDS[i % WORDS.length]} "${i}" <b> & co`,
      description: Array.from({ length: 64 }, (_, w) => WORDS[(i + w) % WORDS.length]).join(' '),
      price: (i % 1000) / 4,
      active: i % 3 !== 0,
      rating: i % 5 === 0 ? null : (i % 50) / 10,
      tags: [WORDS[i % 7], WORDS[i % 11]],
      empty: {},
      warehouse: { city: 'Zürich', geo: { lat: (i % 90) / 2, lon: -(i % 180) / 2 } },
      variants: [
        { color: 'red', size: 'M' },
        { color: 'blue', size: 'XL', extra: [] },
      ],
    },
  };
}

function tableHit(i: number) {
  const source: Record<string, unknown> = {};
  for (let f = 0; f < 45; f++) source[`field_${String(f).padStart(2, '0')}`] = f % 2 === 0 ? i * f : `value ${i}-${f}`;
  source.address = { street: `${i} Main St`, city: 'Osaka', geo: { lat: i / 100 } };
  return { _index: 'wide', _id: `row-${String(i).padStart(4, '0')}`, _score: 1, _source: source };
}

const reply = (hits: unknown[]) => JSON.stringify({ took: 5, timed_out: false, hits: { total: { value: hits.length, relation: 'eq' }, max_score: 2, hits } });

const BIG = Array.from({ length: BIG_HITS }, (_, i) => bigHit(i));
const REPLIES: Record<string, string> = {
  '/big/_search': reply(BIG),
  '/wide/_search': reply(Array.from({ length: TABLE_HITS }, (_, i) => tableHit(i))),
};

/** The text a fully open tree of `value` shows: every key, value, bracket and comma, no blanks between items. */
function treeText(value: unknown): string {
  if (value === null) return 'null';
  if (typeof value === 'string') return `"${value}"`;
  if (Array.isArray(value)) return `[${value.map(treeText).join(',')}]`;
  if (typeof value === 'object') {
    return `{${Object.entries(value as Record<string, unknown>)
      .map(([k, v]) => `"${k}": ${treeText(v)}`)
      .join(',')}}`;
  }
  return String(value);
}

async function openResults(app: App, server: TestServer, index: string): Promise<void> {
  const { browser } = app;
  await browser.url(`${APP_ORIGIN}/__test__/results.html?${new URLSearchParams({ host: server.url, path: `${index}/_search` })}`);
  const state = await waitFor(
    'the results page to show its reply',
    async () => {
      const value = (await browser.execute(`return document.querySelector('.results-test-page')?.dataset.state ?? null;`)) as string | null;
      return value === 'done' || value === 'failed' ? value : undefined;
    },
    60000,
  );
  assert.equal(state, 'done', app.log());
}

async function chooseView(browser: Browser, view: 'hits' | 'table' | 'full'): Promise<void> {
  await browser.$(`.results-viewer__view[data-view="${view}"]`).click();
  await waitFor(`the ${view} view`, async () => (await browser.execute(`return document.querySelector('.results-viewer__view.is-active')?.dataset.view;`)) === view, 30000);
}


describe('large replies in the app', () => {
  let server: TestServer;
  before(async () => {
    server = await startHttpServer((req, res) => {
      const body = REPLIES[new URL(req.url ?? '/', 'http://x').pathname];
      res.writeHead(body ? 200 : 404, { 'content-type': 'application/json' });
      res.end(body ?? '{}');
    });
  });
  after(async () => {
    await server?.close();
  });
  // Wide enough for the view buttons (a narrower window shows a drop-down instead).
  const running = appPerSuite({ window: [1280, 900] });

  test('a 10 MB reply: the first cards, a folded hit unfolded whole, the page answering, a card copied whole', async () => {
    const app = running();
    const { browser } = app;
    assert.ok(REPLIES['/big/_search'].length > 10_000_000, 'the reply is over 10 MB');
    await openResults(app, server, 'big');

    // The first cards are drawn with their trees; cards far below are not drawn yet.
    await browser.$('[data-result-pos="0"] .json-tree').waitForExist({ timeout: 30000 });
    const cards = (await browser.execute(`return {
      first: document.querySelector('[data-result-pos="0"] .hits-grid__body').textContent,
      drawn: document.querySelectorAll('.hits-grid__card').length,
      last: !!document.querySelector('[data-result-pos="${BIG_HITS - 1}"]'),
    };`)) as { first: string; drawn: number; last: boolean };
    assert.equal(cards.first, treeText(BIG[0]));
    assert.ok(cards.drawn > 0 && cards.drawn < 200, `${cards.drawn} cards drawn`);
    assert.equal(cards.last, false);
    assert.equal(await browser.execute('return 6 * 7'), 42, 'the page answers while showing the reply');

    await browser.$('[data-result-pos="1"] .hits-grid__copy').click();
    await waitFor('the copy to be confirmed', async () => (await browser.$('[data-result-pos="1"] .hits-grid__copy').getText()) === 'Copied', 10000);
    assert.equal(await readClipboard(browser), JSON.stringify(BIG[1], null, 2));

    // The full response: every hit starts folded; unfolding one shows all of it.
    await chooseView(browser, 'full');
    const LIST = `(() => {
      const member = (list) => [...list.children].find((li) => li.querySelector(':scope > .json-key')?.textContent === '"hits"');
      return member(member(document.querySelector('.results-viewer__full li.json-root > ul')).querySelector(':scope > ul')).querySelector(':scope > ul');
    })()`;
    const HITS = `${LIST}.querySelectorAll(':scope > li:not(.json-chunk)')`;
    await waitFor('the full response', async () => (await browser.execute(`return document.querySelectorAll('.results-viewer__full .json-tree').length;`)) === 1, 30000);
    // The first hits are there, folded; placeholders as high as the rest stand in for them until
    // they come near the view.
    const folded = (await browser.execute(`const hits = ${HITS};
      return { shown: hits.length, folded: [...hits].filter((li) => !li.classList.contains('is-collapsed')).map((li) => li.outerHTML.slice(0, 300)),
        standIns: [...${LIST}.querySelectorAll(':scope > .json-chunk')].reduce((n, li) => n + Number(li.dataset.lines), 0) };`)) as {
      shown: number;
      folded: string[];
      standIns: number;
    };
    assert.deepEqual(folded.folded, [], 'every hit folded');
    assert.ok(folded.shown > 0 && folded.shown < 1000, `${folded.shown} hits in the page`);
    assert.equal(folded.shown + folded.standIns, BIG_HITS);
    assert.equal(await browser.execute('return 6 * 7'), 42, 'the page answers while showing the tree');

    // Scrolled to the end, the last hits come in.
    await waitFor(
      'the last hits in the page',
      async () => {
        const done = await browser.execute(`const list = ${LIST}; list.lastElementChild.scrollIntoView({ block: 'end' }); return !list.lastElementChild.classList.contains('json-chunk');`);
        return done === true ? true : undefined;
      },
      30000,
    );
    const targets = [
      { position: 5, item: `${HITS}[5]` },
      { position: BIG_HITS - 1, item: `${LIST}.lastElementChild` },
    ];
    for (const { position, item } of targets) {
      await browser.execute(`document.querySelector('[data-unfold-me]')?.removeAttribute('data-unfold-me');
        const li = ${item};
        li.scrollIntoView({ block: 'center' });
        li.querySelector(':scope > .json-toggle').setAttribute('data-unfold-me', '');`);
      await browser.$('[data-unfold-me]').click();
      const shown = (await browser.execute(`const li = ${item}; return { open: !li.classList.contains('is-collapsed'), text: li.textContent };`)) as {
        open: boolean;
        text: string;
      };
      assert.equal(shown.open, true);
      assert.equal(shown.text, treeText(BIG[position]) + (position === BIG_HITS - 1 ? '' : ','));
    }
  });

  test('a table of 1000 rows scrolls to its last row and downloads all 1000 as CSV', async () => {
    const app = running();
    const { browser } = app;
    for (const file of fs.readdirSync(app.downloadsDir)) fs.rmSync(path.join(app.downloadsDir, file));
    await openResults(app, server, 'wide');
    await chooseView(browser, 'table');
    await browser.execute(`const box = document.querySelector('.hits-table__scroll'); box.scrollTop = box.scrollHeight;`);
    const last = await waitFor(
      'the last row in view',
      async () => {
        const state = (await browser.execute(`
          const box = document.querySelector('.hits-table__scroll').getBoundingClientRect();
          const head = document.querySelector('.hits-table__grid thead th').getBoundingClientRect();
          const rows = [...document.querySelectorAll('.hits-table__grid tbody tr[data-row]')];
          const lastRow = rows.find((tr) => tr.firstElementChild.textContent === 'row-0999');
          if (!lastRow) return null;
          const rect = lastRow.getBoundingClientRect();
          return { drawn: rows.length, inView: rect.top >= head.bottom - 1 && rect.bottom <= box.bottom + 1, headAtTop: Math.abs(head.top - box.top) <= 1, where: [box.top, head.top, rect.top, rect.bottom, box.bottom] };`)) as {
          drawn: number;
          inView: boolean;
          headAtTop: boolean;
          where: number[];
        } | null;
        return state?.inView ? state : undefined;
      },
      30000,
    );
    assert.ok(last.drawn < TABLE_HITS, `${last.drawn} rows drawn`);
    assert.equal(last.headAtTop, true, `the header stays at the top of the scrolled box: ${last.where}`);

    await browser.$('.hits-table__csv').click();
    await browser.$('.confirm-dialog__input').waitForDisplayed({ timeout: 10000 });
    await browser.keys('Enter');
    const file = await waitFor(
      'the CSV file in Downloads',
      () => {
        const names = fs.readdirSync(app.downloadsDir);
        if (names.length !== 1) return undefined;
        const text = fs.readFileSync(path.join(app.downloadsDir, names[0]), 'utf8');
        // Its last cell: field_44 of the last row, 999 × 44.
        return text.endsWith('"43956"') ? text : undefined;
      },
      20000,
    );
    const lines = file.split('\n');
    assert.equal(lines.length, TABLE_HITS + 1);
    assert.deepEqual(
      lines.slice(1).map((line) => line.slice(0, line.indexOf(','))),
      Array.from({ length: TABLE_HITS }, (_, i) => `"row-${String(i).padStart(4, '0')}"`),
    );
    assert.equal(lines[0].split(',').length, 2 + 45 + 3);
  });
});

const MIB = 1024 * 1024;
const REPLY_LIMIT_MIB = 256;

/** Writes `{"took":1,"hits":{"hits":[]},"pad":"xxx…"}` of `total` bytes in 1 MiB pieces, chunked, waiting for the client to take each. */
async function streamPaddedReply(res: ServerResponse, total: number): Promise<void> {
  const head = '{"took":1,"hits":{"total":{"value":0,"relation":"eq"},"hits":[]},"pad":"';
  const tail = '"}';
  res.writeHead(200, { 'content-type': 'application/json' });
  const piece = Buffer.alloc(MIB, 'x');
  let left = total - head.length - tail.length;
  res.write(head);
  while (left > 0 && !res.destroyed) {
    const part = left >= piece.length ? piece : piece.subarray(0, left);
    left -= part.length;
    if (!res.write(part)) {
      await new Promise<void>((resolve) => {
        const go = () => {
          res.off('drain', go).off('close', go);
          resolve();
        };
        res.on('drain', go).on('close', go);
      });
    }
  }
  if (!res.destroyed) res.end(tail);
}

/** Resident memory of the app's web processes, sampled until `until` settles; answers the peak in MiB. */
async function peakWebMemory(app: App, until: Promise<unknown>): Promise<{ beforeMiB: number; peakMiB: number }> {
  const webPids: number[] = [];
  for (const pid of await app.appProcesses()) if ((await commandName(pid)).startsWith('WebKitWebProce')) webPids.push(pid);
  assert.ok(webPids.length > 0, 'a web process');
  const sample = async () => (await memoryOf(webPids)).rssKiB / 1024;
  const beforeMiB = await sample();
  let peakMiB = beforeMiB;
  let settled = false;
  void until.finally(() => (settled = true));
  while (!settled) {
    peakMiB = Math.max(peakMiB, await sample());
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { beforeMiB, peakMiB: Math.max(peakMiB, await sample()) };
}

describe('replies beyond what the page reads whole', () => {
  let server: TestServer;
  before(async () => {
    server = await startHttpServer((req, res) => {
      const size = /^\/pad-(\d+)\//.exec(req.url ?? '')?.[1];
      if (!size) return void res.writeHead(404).end('{}');
      void streamPaddedReply(res, Number(size) * MIB);
    });
  });
  after(async () => {
    await server?.close();
  });
  async function openPadded(app: App, mebibytes: number): Promise<{ state: string; text: string; grownMiB: number }> {
    const { browser } = app;
    await browser.url(`${APP_ORIGIN}/__test__/results.html?${new URLSearchParams({ host: server.url, path: `pad-${mebibytes}/_search` })}`);
    const finished = waitFor(
      'the results page to settle',
      async () => {
        const value = (await browser.execute(`return document.querySelector('.results-test-page')?.dataset.state ?? null;`)) as string | null;
        return value === 'done' || value === 'failed' ? value : undefined;
      },
      180000,
    );
    const memory = await peakWebMemory(app, finished);
    const state = await finished;
    const text = (await browser.execute(`return document.querySelector('.results-test-page').innerText;`)) as string;
    return { state, text, grownMiB: Math.round(memory.peakMiB - memory.beforeMiB) };
  }

  // Each in a fresh app, so that no earlier reply's memory is still being given back. The transport
  // holds the decoded pieces and their join (twice the body); a cut reply is never joined. The page
  // then parses the text (one more copy of this reply's one big string), and the chunks and pieces
  // the collector has not yet taken back come on top: measured here +408 to +431 MiB for the cut
  // reply and +516 to +540 MiB for 160 MiB (on a fresh app). Without the limit a reply was read
  // whatever its size: the transport alone grew the web process by 1 GB for a 1000 MiB reply.
  const cases: Array<[string, number, 'done' | 'failed', number]> = [
    [`a reply beyond ${REPLY_LIMIT_MIB} MB is cancelled and says so`, 300, 'failed', 2.5 * REPLY_LIMIT_MIB],
    ['a reply below the limit is shown', 160, 'done', 4 * 160],
  ];
  for (const [name, mebibytes, state, boundMiB] of cases) {
    test(`${name}; the page's memory stays bounded by what it read`, async () => {
      const app = await launchApp();
      try {
        const shown = await openPadded(app, mebibytes);
        process.stdout.write(`[large-replies] web process peak for a ${mebibytes} MiB reply: +${shown.grownMiB} MiB\n`);
        assert.equal(shown.state, state, shown.text.slice(0, 300));
        if (state === 'failed') assert.ok(shown.text.includes(`Reply larger than ${REPLY_LIMIT_MIB} MB: not shown`), shown.text.slice(0, 300));
        assert.equal(await app.browser.execute('return 6 * 7'), 42, 'the page answers');
        assert.ok(shown.grownMiB < boundMiB, `+${shown.grownMiB} MiB`);
      } finally {
        await app.close();
      }
    });
  }
});
