// The JSON compare view in the real app: hits from a real cluster in slots A and B, their
// differences, the filter and the modes, slots over a restart; documents written by others
// (markup, control characters) shown as text; very deep and very long documents; unreadable
// stored slots.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, connect, httpThroughBridge, needClusters, openTab, sleep, waitFor, type Browser } from '../lib/index.js';

const env = process.env;
const STORAGE_KEY = 'vaq_json_compare';

// The page's stores, reached through the mounted application (no view hands hits over yet).
const STORES = `const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;`;

type Side = 'left' | 'right';
type Kind = 'onlyA' | 'onlyB' | 'changed';

const panel = (side: Side) => `.compare-view__panel[data-side="${side}"]`;

/** What one panel shows, read from the real DOM. */
interface PanelState {
  label: string | null;
  origin: string | null;
  tree: boolean;
  paste: boolean;
  blocked: string | null;
  pasteError: string | null;
  /** Dotted path of every highlighted item, rebuilt from the shown keys and positions. */
  highlights: Record<string, Kind>;
  /** Dotted paths of every shown leaf (an item without a nested list). */
  leaves: string[];
}

const PANEL_STATE = `
  const root = document.querySelector(arguments[0]);
  const text = (sel) => root.querySelector(sel)?.textContent ?? null;
  const pathOf = (li) => {
    const parts = [];
    let el = li;
    while (el && !el.classList.contains('json-root')) {
      const key = el.querySelector(':scope > .json-key');
      parts.unshift(key ? key.textContent.slice(1, -1) : String([...el.parentElement.children].indexOf(el)));
      el = el.parentElement.closest('li');
    }
    return parts.length ? parts.join('.') : '(root)';
  };
  const kinds = { 'json-compare-only-a': 'onlyA', 'json-compare-only-b': 'onlyB', 'json-compare-diff': 'changed' };
  const highlights = {};
  for (const [cls, kind] of Object.entries(kinds)) {
    for (const li of root.querySelectorAll('li.' + cls)) highlights[pathOf(li)] = kind;
  }
  const leaves = [...root.querySelectorAll('.json-tree li:not(.json-branch)')].map(pathOf);
  return {
    label: text('.compare-view__label'),
    origin: text('.compare-view__origin'),
    tree: !!root.querySelector('.json-tree-viewer'),
    paste: !!root.querySelector('textarea'),
    blocked: text('.compare-view__blocked')?.trim() ?? null,
    pasteError: text('.compare-view__error'),
    highlights,
    leaves,
  };`;

async function panelState(browser: Browser, side: Side): Promise<PanelState> {
  return (await browser.execute(PANEL_STATE, panel(side))) as PanelState;
}

async function statusLine(browser: Browser): Promise<string | null> {
  return (await browser.execute(`return document.querySelector('.compare-view__status')?.textContent.trim() ?? null;`)) as string | null;
}

/** How often a text appears in the compare view as the user reads it. */
async function timesShown(browser: Browser, text: string): Promise<number> {
  const shown = (await browser.execute(`return document.querySelector('.compare-view').innerText;`)) as string;
  return shown.split(text).length - 1;
}

/** Runs an async page script (the body of an async function) and returns its result. */
async function inPage<T>(browser: Browser, body: string, ...args: unknown[]): Promise<T> {
  const script = `${STORES}
    const args = arguments;
    return (async () => { ${body} })().then((value) => ({ value }), (e) => ({ failure: String(e && e.stack || e) }));`;
  const result = (await browser.execute(script, ...args)) as { value?: T; failure?: string };
  if (result.failure !== undefined) throw new Error(`page script failed: ${result.failure}`);
  return result.value as T;
}

/** Opens the compare view (which reads the stored slots) and waits for the reading to end. */
async function openCompare(browser: Browser): Promise<void> {
  if ((await browser.execute('return location.hash')) === '#/compare') {
    await openTab(browser, 'constructor');
    await browser.$('.compare-view').waitForExist({ reverse: true, timeout: 5000 });
  }
  await openTab(browser, 'compare');
  await browser.$('.compare-view').waitForExist({ timeout: 10000 });
  await waitFor('slots read', async () => (await statusLine(browser)) !== 'Loading…', 5000);
}

/** Types into the filter field the way a user does: its text selected, erased, the new text typed. */
async function typeFilter(browser: Browser, text: string): Promise<void> {
  const field = await browser.$('#compare-filter');
  await field.click();
  await browser.execute(`document.querySelector('#compare-filter').select();`);
  await browser.keys('Backspace');
  if (text) await browser.keys(text);
  await waitFor(`filter "${text}"`, async () => (await field.getValue()) === text, 5000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; the field holds ${JSON.stringify(await field.getValue())}`);
  });
  await sleep(100);
}

/**
 * Puts a text into a side's paste area (as a paste does: one input event) and presses its button.
 * `{ build }` is a page expression that makes the text there (large texts do not travel); it is
 * part of the script itself, since the page's content security policy forbids eval.
 */
async function pasteInto(browser: Browser, side: Side, text: string | { build: string }): Promise<void> {
  const value = typeof text === 'string' ? 'arguments[1]' : `(${text.build})`;
  await browser.execute(
    `const area = document.querySelector(arguments[0] + ' textarea');
     area.value = ${value};
     area.dispatchEvent(new Event('input', { bubbles: true }));`,
    panel(side),
    typeof text === 'string' ? text : null,
  );
  await browser.$(`${panel(side)} .compare-view__set`).click();
}

async function connectThroughBar(browser: Browser, url: string): Promise<void> {
  const state = await connect(browser, url);
  assert.match(state.text, /^Version: OpenSearch \d/);
}

/** One search through the connection's own authenticated transport; returns the hits. */
async function searchHits(browser: Browser, index: string, body: unknown): Promise<Array<Record<string, unknown>>> {
  return inPage(
    browser,
    `const conn = pinia._s.get('connection');
     const r = await conn.authenticatedHttp.request({
       url: conn.host + '/' + args[0] + '/_search', method: 'POST',
       headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args[1]),
     });
     if (!r.ok) throw new Error(r.status + ' ' + r.rawText);
     return JSON.parse(r.rawText).hits.hits;`,
    index,
    body,
  );
}

/** The hand-over the results viewer's "Compare as A/B" makes. */
async function setFromHit(browser: Browser, side: Side, hit: unknown): Promise<void> {
  await inPage(browser, `await pinia._s.get('jsonCompare').setFromHit(args[0], args[1]);`, side, hit);
}

describe('comparing two hits from a real cluster', () => {
  const app = appPerSuite({ window: [1400, 900] });

  test('differences, filter, modes, and the slots after a restart', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    const url = new URL(env.ZT_OS_URL!).origin;
    await connectThroughBar(browser, url);

    // Save the host under a name: slots remember the saved-server name of their connection.
    await browser.$('[data-testid="servers-toggle"]').click();
    await browser.$('[data-testid="save-host-button"]').click();
    await browser.$('[data-testid="add-alias-input"]').setValue('Local');
    await browser.keys('Enter');
    await waitFor('host saved', async () => (await browser.$('[data-testid="servers-toggle"]').getAttribute('aria-label')) === 'Local');
    await browser.$('.app-layout__main').click();

    // A: a plain hit. B: another product from a sorted search without "variants", so that
    // paths exist only in A (variants.*), only in B (sort.0), and changed (_score, names…).
    const [hitA] = await searchHits(browser, 'products', { query: { ids: { values: ['p001'] } } });
    const [hitB] = await searchHits(browser, 'products', {
      query: { ids: { values: ['p002'] } },
      sort: [{ stock: 'desc' }],
      _source: { excludes: ['variants'] },
    });
    assert.equal(hitA._id, 'p001');
    assert.equal(hitB._id, 'p002');
    assert.ok(Array.isArray(hitB.sort), 'a sorted hit carries "sort"');

    await openCompare(browser);
    assert.equal(await statusLine(browser), 'Set both A and B to compare.');
    assert.equal(await browser.$('#compare-filter').isEnabled(), false);

    await setFromHit(browser, 'left', hitA);
    await browser.$(`${panel('left')} .json-tree-viewer`).waitForExist({ timeout: 5000 });
    const alone = await panelState(browser, 'left');
    assert.deepEqual([alone.label, alone.origin], ['p001', 'Local']);
    assert.deepEqual(alone.highlights, {}, 'one filled slot is shown without highlights');
    assert.ok(alone.leaves.includes('_index'));
    assert.equal((await panelState(browser, 'right')).paste, true);

    await setFromHit(browser, 'right', hitB);
    await waitFor('both compared', async () => (await statusLine(browser)) === null, 5000);
    const a = await panelState(browser, 'left');
    const b = await panelState(browser, 'right');
    assert.deepEqual([b.label, b.origin], ['p002', 'Local']);
    for (const [path, kind] of [
      ['_id', 'changed'],
      ['_score', 'changed'],
      ['_source.name', 'changed'],
      ['_source.sku', 'changed'],
      ['_source.variants.0.color', 'onlyA'],
      ['_source.variants.1.extra_price', 'onlyA'],
    ] as const) {
      assert.equal(a.highlights[path], kind, `A ${path}`);
    }
    assert.equal(b.highlights['sort.0'], 'onlyB');
    assert.equal(b.highlights['_source.name'], 'changed');
    assert.ok(!Object.values(a.highlights).includes('onlyB') && !Object.values(b.highlights).includes('onlyA'));
    // Differences only: equal paths are not drawn.
    assert.ok(!a.leaves.includes('_index') && !b.leaves.includes('_index'));
    assert.ok(!b.leaves.some((p) => p.startsWith('_source.variants')));
    // Changed names are marked character by character, and the text still reads whole.
    const nameMarks = (await browser.execute(
      `return [...document.querySelectorAll(arguments[0] + ' .json-string')]
         .filter((s) => s.textContent === arguments[1])
         .map((s) => [...s.querySelectorAll('.json-string-diff')].map((d) => d.textContent));`,
      panel('right'),
      JSON.stringify((hitB._source as { name: string }).name),
    )) as string[][];
    assert.equal(nameMarks.length, 1);
    assert.ok(nameMarks[0].length > 0 && !nameMarks[0].join('').includes('Product'), JSON.stringify(nameMarks));
    // The highlight colours reach the items.
    const tint = (await browser.execute(
      `return getComputedStyle(document.querySelector(arguments[0] + ' li.json-compare-only-a')).backgroundColor;`,
      panel('left'),
    )) as string;
    assert.match(tint, /^rgba\(59, 130, 246, 0?\.\d+\)$/);

    // Filtering (typed): terms are alternatives matched in paths and in either side's values.
    assert.equal(await browser.$('#compare-filter').isEnabled(), true);
    await typeFilter(browser, 'kitchen, SKU');
    const filtered = await panelState(browser, 'left');
    assert.deepEqual(
      filtered.leaves.sort(),
      ['_source.category', '_source.description', '_source.name', '_source.sku', '_source.tags.0'],
      'kitchen is in B\'s values at these paths, sku in a path',
    );
    assert.equal(await statusLine(browser), null);

    const cases: Array<{ mode: 'diff' | 'full'; filter: string; status: string | null; shows?: string }> = [
      { mode: 'diff', filter: 'no-such-text-xq', status: 'No paths match this filter.' },
      // Equal paths match a filter only when the full documents are shown.
      { mode: 'diff', filter: 'in_stock', status: 'No paths match this filter.' },
      { mode: 'full', filter: 'in_stock', status: null, shows: '_source.in_stock' },
      { mode: 'full', filter: '', status: null, shows: '_index' },
    ];
    for (const c of cases) {
      await browser.$(`.compare-view__mode[data-mode="${c.mode}"]`).click();
      await typeFilter(browser, c.filter);
      const label = `${c.mode} / "${c.filter}"`;
      assert.equal(await browser.$(`.compare-view__mode[data-mode="${c.mode}"]`).getAttribute('aria-pressed'), 'true', label);
      assert.equal(await statusLine(browser), c.status, label);
      const left = await panelState(browser, 'left');
      if (c.status) {
        // Said once for the view, in the status line; the panels stay empty.
        assert.equal(await timesShown(browser, c.status), 1, label);
        assert.equal(left.blocked, null, label);
        assert.equal(left.tree, false, label);
      } else {
        assert.ok(left.leaves.includes(c.shows!), `${label}: ${left.leaves.join()}`);
        assert.equal(left.highlights[c.shows!], undefined, `${label}: equal paths are not marked`);
      }
    }
    // Full mode, no filter: every leaf of A, differences still marked.
    const full = await panelState(browser, 'left');
    assert.ok(full.leaves.includes('_source.in_stock') && full.highlights['_source.name'] === 'changed');

    // Emptying B disables the filter field, which keeps its text.
    await typeFilter(browser, 'kitchen');
    await browser.$(`${panel('right')} .compare-view__clear`).click();
    await waitFor('B emptied', async () => (await panelState(browser, 'right')).paste, 5000);
    assert.equal(await browser.$('#compare-filter').isEnabled(), false);
    assert.equal(await browser.$('#compare-filter').getValue(), 'kitchen');
    assert.equal(await statusLine(browser), 'Set both A and B to compare.');
    await setFromHit(browser, 'right', hitB);
    await waitFor('B back', async () => (await panelState(browser, 'right')).tree, 5000);

    // Slots outlive the run; the mode does not.
    await app().restart();
    await waitFor(
      'reconnected',
      async () => /^Version/.test(String(await browser.execute(`return document.querySelector('[data-testid="connection-status"]')?.textContent ?? '';`))),
      20000,
    );
    await openCompare(browser);
    assert.equal(await browser.$('.compare-view__mode[data-mode="diff"]').getAttribute('aria-pressed'), 'true');
    assert.equal(await browser.$('#compare-filter').getValue(), '');
    const againA = await panelState(browser, 'left');
    const againB = await panelState(browser, 'right');
    assert.deepEqual([againA.label, againA.origin, againB.label, againB.origin], ['p001', 'Local', 'p002', 'Local']);
    assert.deepEqual(againA.highlights, a.highlights);
    assert.deepEqual(againB.highlights, b.highlights);

    // Another hit taken as A replaces it; B stays.
    const [hitC] = await searchHits(browser, 'products', { query: { ids: { values: ['p003'] } } });
    await setFromHit(browser, 'left', hitC);
    await waitFor('A replaced', async () => (await panelState(browser, 'left')).label === 'p003', 5000);
    assert.equal((await panelState(browser, 'right')).label, 'p002');
    const stored = JSON.parse(String(await browser.execute(`return localStorage.getItem('${STORAGE_KEY}');`)));
    assert.deepEqual([stored.left.label, stored.left.alias, stored.left.host, stored.right.label], ['p003', 'Local', url, 'p002']);
  });
});

const HOSTILE_INDEX = 'zt-e2e-hostile';
const HOSTILE_ID = '<img src=x onerror="window.__zt_pwned=\'id\'">';
const CONTROL_TEXT = 'tab\there, line\nbreak, carriage\rreturn, crlf\r\n, nul\u0000, bell\u0007, escape\u001b[31m, del\u007f, separators\u2028\u2029, end';
/** A document someone else wrote into the cluster. */
const HOSTILE_SOURCE = {
  '<script>window.__zt_pwned = "key-script"</script>': '<img src=x onerror="window.__zt_pwned=\'value-img\'">',
  '<img src=x onerror="window.__zt_pwned=\'key-img\'">': 'Tom & "Jerry" \'single\' &amp; &lt;b&gt; </span></li></ul><b>bold</b>',
  control: CONTROL_TEXT,
  nested: {
    '"quoted" & <key> \'x\'': ['<svg onload="window.__zt_pwned=\'svg\'"></svg>', '<iframe src="javascript:window.__zt_pwned=\'iframe\'"></iframe>'],
  },
  style: '<style>body{display:none}</style>',
};
/** Markup the page must never contain anywhere in the compare view. */
const INJECTED = '.compare-view script, .compare-view img, .compare-view svg, .compare-view iframe, .compare-view b, .compare-view style, [onerror], [onload]';

async function assertNothingInjected(browser: Browser, when: string): Promise<void> {
  // Give an injected image time to fail loading and run its handler.
  await sleep(500);
  assert.equal(await browser.execute(`return document.querySelectorAll(arguments[0]).length;`, INJECTED), 0, when);
  assert.equal(await browser.execute('return window.__zt_pwned === undefined;'), true, when);
  assert.equal(await browser.execute('return ({}).polluted === undefined;'), true, `${when}: prototype untouched`);
}

/** Key texts and string texts shown in one panel, as the user reads them. */
async function shownTexts(browser: Browser, side: Side): Promise<{ keys: string[]; strings: string[]; items: number }> {
  return (await browser.execute(
    `const root = document.querySelector(arguments[0]);
     return {
       keys: [...root.querySelectorAll('.json-key')].map((k) => k.textContent),
       strings: [...root.querySelectorAll('.json-string')].map((s) => s.textContent),
       items: root.querySelectorAll('.json-tree li').length,
     };`,
    panel(side),
  )) as { keys: string[]; strings: string[]; items: number };
}

describe('documents written by others', () => {
  const app = appPerSuite({
    window: [1400, 900],
    cleanUp: async (started) => {
      if (env.ZT_OS_URL) {
        await httpThroughBridge(started.browser, { method: 'DELETE', url: `${new URL(env.ZT_OS_URL).origin}/${HOSTILE_INDEX}` }).catch(() => undefined);
      }
    },
  });

  test('markup, quotes, ampersands and control characters in keys and values show as text', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    const url = new URL(env.ZT_OS_URL!).origin;
    const json = [['Content-Type', 'application/json']] as Array<[string, string]>;
    await httpThroughBridge(browser, { method: 'DELETE', url: `${url}/${HOSTILE_INDEX}` });
    // No mapping: field names are taken as they are.
    const created = await httpThroughBridge(browser, { method: 'PUT', url: `${url}/${HOSTILE_INDEX}`, headers: json, body: '{"mappings":{"dynamic":false}}' });
    assert.ok(created.ok && created.head.status === 200, JSON.stringify(created.ok ? created.body.toString() : created));
    // A member named "__proto__" and a number beyond 2^53 only exist in JSON text.
    const sourceText = JSON.stringify(HOSTILE_SOURCE).replace(/}$/, ',"__proto__":{"polluted":"<b>p</b>"},"constructor":{"prototype":1},"big":12345678901234567890}');
    const indexed = await httpThroughBridge(browser, {
      method: 'PUT',
      url: `${url}/${HOSTILE_INDEX}/_doc/${encodeURIComponent(HOSTILE_ID)}?refresh=true`,
      headers: json,
      body: sourceText,
    });
    assert.ok(indexed.ok && indexed.head.status === 201, JSON.stringify(indexed.ok ? indexed.body.toString() : indexed));

    await connectThroughBar(browser, url);
    await openCompare(browser);

    // Pasted text that is not JSON, and a JSON text whose content is markup (the viewer reads a
    // text as JSON and shows its parse error).
    await pasteInto(browser, 'left', '<img src=x onerror="window.__zt_pwned=\'paste\'">');
    await waitFor('paste error', async () => (await panelState(browser, 'left')).pasteError === 'Invalid JSON', 5000);
    await pasteInto(browser, 'left', JSON.stringify('<img src=x onerror="window.__zt_pwned=\'error-block\'">'));
    const errorBlock = await browser.$(`${panel('left')} .json-tree-error`);
    await errorBlock.waitForExist({ timeout: 5000 });
    assert.ok((await errorBlock.getText()).length > 0);
    await assertNothingInjected(browser, 'paste errors');
    await browser.$(`${panel('left')} .compare-view__clear`).click();
    await browser.$(`${panel('left')} textarea`).waitForExist({ timeout: 5000 });

    // A: the hit as the cluster returns it, handed over in the page.
    await inPage(
      browser,
      `const conn = pinia._s.get('connection');
       const r = await conn.authenticatedHttp.request({ url: conn.host + '/' + args[0] + '/_search', method: 'GET' });
       const hit = JSON.parse(r.rawText).hits.hits[0];
       await pinia._s.get('jsonCompare').setFromHit('left', hit);`,
      HOSTILE_INDEX,
    );
    await browser.$(`${panel('left')} .json-tree-viewer`).waitForExist({ timeout: 5000 });
    const alone = await panelState(browser, 'left');
    assert.equal(alone.label, HOSTILE_ID);
    const hitTexts = await shownTexts(browser, 'left');

    // B: a pasted variant with changed values (marked character by character) and a key of its own.
    const variant: Record<string, unknown> = {
      _id: HOSTILE_ID,
      _index: HOSTILE_INDEX,
      _source: {
        ...HOSTILE_SOURCE,
        '<script>window.__zt_pwned = "key-script"</script>': '<img src=y onerror="window.__zt_pwned=\'pasted-img\'">',
        control: CONTROL_TEXT.replace('bell', 'BELL'),
        '</li><img src=x onerror="window.__zt_pwned=\'only-b\'">': '&<>"\'',
      },
    };
    await pasteInto(browser, 'right', JSON.stringify(variant));
    await waitFor('compared', async () => (await statusLine(browser)) === null && (await panelState(browser, 'right')).tree, 5000);
    await browser.$('.compare-view__mode[data-mode="full"]').click();
    await waitFor('full mode', async () => (await panelState(browser, 'left')).leaves.includes('_source.control'), 5000);
    await assertNothingInjected(browser, 'both documents shown');

    const left = await shownTexts(browser, 'left');
    const right = await shownTexts(browser, 'right');
    // A NUL cannot live in a page's text: the tree shows it as U+FFFD rather than dropping it.
    const q = (text: string) => `"${text.replace(/\u0000/g, '\uFFFD')}"`;
    for (const key of [...Object.keys(HOSTILE_SOURCE), '"quoted" & <key> \'x\'', '__proto__', 'constructor', 'polluted']) {
      assert.ok(left.keys.includes(q(key)), `A shows the key ${JSON.stringify(key)}: ${JSON.stringify(left.keys)}`);
    }
    for (const value of [
      ...Object.values(HOSTILE_SOURCE).filter((v): v is string => typeof v === 'string'),
      ...HOSTILE_SOURCE.nested['"quoted" & <key> \'x\''],
      '<b>p</b>',
    ]) {
      assert.ok(left.strings.includes(q(value)), `A shows the text ${JSON.stringify(value)}: ${JSON.stringify(left.strings)}`);
    }
    assert.ok(right.keys.includes(q('</li><img src=x onerror="window.__zt_pwned=\'only-b\'">')));
    assert.ok(right.strings.includes(q('&<>"\'')));
    // Changed texts, split into marked pieces, still read whole.
    assert.ok(right.strings.includes(q('<img src=y onerror="window.__zt_pwned=\'pasted-img\'">')));
    assert.ok(right.strings.includes(q(CONTROL_TEXT.replace('bell', 'BELL'))));
    assert.ok(
      (await browser.execute(`return document.querySelectorAll(arguments[0] + ' .json-string-diff').length;`, panel('right'))) as number > 0,
    );
    // No text closed or opened an element: one item per member and element (the root, the hit's
    // 4 members, the 8 members of _source, nested's member and its 2 elements, and the members
    // of __proto__ and constructor).
    assert.equal(left.items, hitTexts.items);
    assert.equal(left.items, 1 + 4 + 8 + 1 + 2 + 1 + 1);
    // The number beyond 2^53 shows as a number.
    const big = (await browser.execute(
      `return [...document.querySelectorAll(arguments[0] + ' li')].find((li) => li.querySelector(':scope > .json-key')?.textContent === '"big"')?.querySelector('.json-value')?.textContent;`,
      panel('left'),
    )) as string;
    assert.match(big, /^1234567890123456\d{4}$|^1\.23456789012345\d*e\+19$/);

    // The same documents after a restart, read back from storage.
    await app().restart();
    await openCompare(browser);
    await browser.$(`${panel('right')} .json-tree-viewer`).waitForExist({ timeout: 5000 });
    await browser.$('.compare-view__mode[data-mode="full"]').click();
    await waitFor('full mode', async () => (await panelState(browser, 'left')).leaves.includes('_source.control'), 5000);
    await assertNothingInjected(browser, 'after a restart');
    assert.deepEqual(await shownTexts(browser, 'left'), left);
    assert.deepEqual(await shownTexts(browser, 'right'), right);
  });
});

describe('very large documents and unreadable storage', () => {
  const app = appPerSuite({ window: [1400, 900] });

  /** A page script returns within the limit: the window still answers. */
  async function responsive(browser: Browser, when: string): Promise<void> {
    const answer = await Promise.race([
      browser.execute('return 6 * 7'),
      sleep(15000).then(() => 'no answer'),
    ]);
    assert.equal(answer, 42, `${when}: the window answers`);
    assert.equal(await browser.execute(`return !!document.querySelector('.compare-view');`), true, `${when}: the view is still there`);
  }

  /** Pastes into one side and waits for the slot's tree (a page script cannot run before the rendering is done). */
  async function pasteAndShow(browser: Browser, side: Side, text: { build: string }): Promise<void> {
    await pasteInto(browser, side, text);
    await waitFor(`the ${side} tree`, async () => (await panelState(browser, side)).tree, 60000);
  }

  async function emptySlots(browser: Browser): Promise<void> {
    for (const side of ['left', 'right'] as const) {
      if (await browser.$(`${panel(side)} .compare-view__clear`).isExisting()) await browser.$(`${panel(side)} .compare-view__clear`).click();
      await browser.$(`${panel(side)} textarea`).waitForExist({ timeout: 10000 });
    }
  }

  test('5000 levels of nesting pasted into the slots', async () => {
    const { browser } = app();
    await openCompare(browser);

    // 5000 nested objects; B differs only in the deepest leaf.
    const deep = (leaf: string) => ({ build: `'{"a":'.repeat(5000) + '${leaf}' + '}'.repeat(5000)` });
    for (const [side, leaf] of [['left', '1'], ['right', '"one"']] as const) {
      await pasteAndShow(browser, side, deep(leaf));
    }
    await responsive(browser, 'deep documents');
    assert.equal(await statusLine(browser), null);
    // Every level reaches the display, and the one changed leaf is marked on each side.
    const deepShown = (await browser.execute(
      `return ['left', 'right'].map((side) => {
         const root = document.querySelector('.compare-view__panel[data-side="' + side + '"]');
         return [
           root.querySelectorAll('.json-key').length,
           root.querySelectorAll('.json-compare-diff').length,
           [...root.querySelectorAll('.json-value, .json-string')].map((v) => v.textContent),
         ];
       });`,
    )) as Array<[number, number, string[]]>;
    assert.deepEqual(deepShown, [
      [5000, 1, ['1']],
      [5000, 1, ['"one"']],
    ]);
    await browser.$('.compare-view__mode[data-mode="full"]').click();
    await responsive(browser, 'deep documents in full');
    await browser.$('.compare-view__mode[data-mode="diff"]').click();
    // Folding the outermost branch still works.
    await browser.execute(`document.querySelector(arguments[0] + ' .json-toggle').click();`, panel('left'));
    assert.equal(
      await browser.execute(`return document.querySelector(arguments[0] + ' .json-toggle').parentElement.classList.contains('is-collapsed');`, panel('left')),
      true,
    );
    await emptySlots(browser);
  });

  test('a reply too large to show open starts with its hits folded, and one unfolds', async () => {
    const { browser } = app();
    await openCompare(browser);
    await emptySlots(browser);
    // 5000 hits of 3 members with 1 more in each _source: 25,002 items in all, of which the
    // hits' own members alone would pass 20,000.
    await pasteAndShow(browser, 'left', {
      build: `JSON.stringify({ hits: { hits: Array.from({ length: 5000 }, (_, i) => ({ _id: 'h' + i, _score: 1, _source: { n: i } })) } })`,
    });
    await responsive(browser, 'a large reply');
    const hitsList = `${panel('left')} li.json-root > ul > li > ul > li > ul.json-array`;
    const state = () =>
      browser.execute(
        `const items = [...document.querySelectorAll(arguments[0] + ' > li')];
         const hits = items.filter((li) => !li.classList.contains('json-chunk'));
         return {
           hits: hits.length,
           standIns: items.length - hits.length > 0,
           folded: hits.filter((li) => li.classList.contains('is-collapsed') && li.querySelector(':scope > .json-toggle').getAttribute('aria-expanded') === 'false').length,
           otherFolded: document.querySelectorAll(arguments[1] + ' .is-collapsed').length - hits.filter((li) => li.classList.contains('is-collapsed')).length,
           firstShown: hits[0].querySelector(':scope > ul').getBoundingClientRect().height > 0,
         };`,
        hitsList,
        panel('left'),
      ) as Promise<{ hits: number; standIns: boolean; folded: number; otherFolded: number; firstShown: boolean }>;
    // The first 200 hits are in the page, folded; stand-ins of their height hold the rest until
    // they come near the view.
    assert.deepEqual(await state(), { hits: 200, standIns: true, folded: 200, otherFolded: 0, firstShown: false });
    await browser.$(`${hitsList} > li .json-toggle`).click();
    assert.deepEqual(await state(), { hits: 200, standIns: true, folded: 199, otherFolded: 0, firstShown: true });
    await emptySlots(browser);
  });

  // 1 MB texts differing in their last character, once as words and once as one run without a
  // blank (as base64 data is).
  const longTexts: Array<{ name: string; unit: string }> = [
    { name: 'words', unit: 'lorem ipsum ' },
    { name: 'one run without a blank', unit: 'x' },
  ];
  for (const { name, unit } of longTexts) {
    test(`a 1 MB string of ${name} pasted into the slots`, async () => {
      const { browser } = app();
      await openCompare(browser);
      await emptySlots(browser);
      const size = 1 << 20;
      const long = (last: string) => ({
        build: `JSON.stringify({ id: 1, text: ${JSON.stringify(unit)}.repeat(${Math.ceil(size / unit.length)}) + '${last}' })`,
      });
      for (const [side, last] of [['left', 'a'], ['right', 'b']] as const) {
        await pasteAndShow(browser, side, long(last));
      }
      await responsive(browser, 'long strings');
      // Only the last character is marked (prefix and suffix above the size limit of the
      // character comparison).
      const longMarks = (await browser.execute(
        `return ['left', 'right'].map((side) => {
           const s = document.querySelector('.compare-view__panel[data-side="' + side + '"] .json-string');
           return [s.textContent.length, [...s.querySelectorAll('.json-string-diff')].map((d) => d.textContent)];
         });`,
      )) as Array<[number, string[]]>;
      const length = Math.ceil(size / unit.length) * unit.length + 3;
      assert.deepEqual(longMarks, [
        [length, ['a']],
        [length, ['b']],
      ]);
      await emptySlots(browser);
    });
  }

  test('a document larger than storage allows stays in its slot when the view is left and opened again', async () => {
    const { browser } = app();
    await openCompare(browser);
    await emptySlots(browser);
    const empty = JSON.stringify({ left: null, right: null });
    // Fill the origin's storage up to its quota, so that a document of 300,000 characters does
    // not fit (a document beyond the whole quota behaves the same, only slower to show).
    const filled = (await browser.execute(
      `localStorage.setItem(arguments[0], arguments[1]);
       const chunk = 'f'.repeat(1 << 18);
       let keys = 0;
       try { for (; keys < 1000; keys++) localStorage.setItem('zz_fill_' + keys, chunk); } catch (e) { return keys; }
       return -1;`,
      STORAGE_KEY,
      empty,
    )) as number;
    assert.ok(filled > 0, `storage reached its quota after ${filled} chunks`);
    try {
      await pasteAndShow(browser, 'left', { build: `JSON.stringify({ _id: 'huge', text: 'x'.repeat(300000) })` });
      const note = `${panel('left')} .compare-view__unsaved`;
      assert.equal((await panelState(browser, 'left')).label, 'huge');
      assert.equal(await browser.$(note).getText(), 'Not saved (too large for storage): kept until the app closes');
      assert.equal(await browser.execute(`return localStorage.getItem(arguments[0]);`, STORAGE_KEY), empty);

      await openCompare(browser);
      assert.equal((await panelState(browser, 'left')).label, 'huge', 'the slot after opening the view again');
      assert.equal(await browser.$(note).isExisting(), true);
    } finally {
      await browser.execute(`for (const key of Object.keys(localStorage)) if (key.startsWith('zz_fill_')) localStorage.removeItem(key);`);
    }
    await emptySlots(browser);
  });

  test('unreadable stored slots read as empty and the view still works', async () => {
    const { browser } = app();
    const slot = (id: string, label: string) => ({ id, host: 'h', alias: null, label, addedAt: 1, data: { label } });
    const cases: Array<{ stored: string; labels: [string | null, string | null] }> = [
      { stored: '"just text"', labels: [null, null] },
      { stored: '42', labels: [null, null] },
      { stored: '{"left": 5, "right": {"host": "h", "data": {}}}', labels: [null, null] },
      { stored: JSON.stringify({ left: { id: '', host: 'h', data: 1 }, right: slot('b', 'kept') }), labels: [null, 'kept'] },
      // The older array form: the first two valid slots.
      { stored: JSON.stringify([7, slot('1', 'first'), { id: 'x' }, slot('2', 'second'), slot('3', 'third')]), labels: ['first', 'second'] },
    ];
    for (const c of cases) {
      await browser.execute(`localStorage.setItem(arguments[0], arguments[1]);`, STORAGE_KEY, c.stored);
      await openCompare(browser);
      const shown = await Promise.all((['left', 'right'] as const).map((side) => panelState(browser, side)));
      assert.deepEqual(shown.map((p) => p.label), c.labels, c.stored);
      shown.forEach((p, i) => assert.equal(p.paste, c.labels[i] === null, `${c.stored}: paste area`));
    }

    // Not JSON at all, found at start.
    await browser.execute(`localStorage.setItem(arguments[0], '{"left": {not json');`, STORAGE_KEY);
    await app().restart();
    await openCompare(browser);
    assert.equal(await statusLine(browser), 'Set both A and B to compare.');
    for (const side of ['left', 'right'] as const) assert.equal((await panelState(browser, side)).paste, true, side);

    await pasteInto(browser, 'left', '{"n": 1, "same": true}');
    await pasteInto(browser, 'right', '{"same": true, "n": "1"}');
    await waitFor('compared', async () => Object.keys((await panelState(browser, 'left')).highlights).length > 0, 5000);
    assert.deepEqual((await panelState(browser, 'left')).highlights, { n: 'changed' });
    assert.deepEqual((await panelState(browser, 'right')).label, '(no _id)');
    const stored = JSON.parse(String(await browser.execute(`return localStorage.getItem(arguments[0]);`, STORAGE_KEY)));
    assert.deepEqual([stored.left.data, stored.right.data], [{ n: 1, same: true }, { same: true, n: '1' }]);
  });
});

describe('reading the differences of two large documents', () => {
  const app = appPerSuite({ window: [1400, 900] });

  // 2000 hits: too many to show open, so the hits start folded and those past the first 200
  // come in chunks. B differs at hits 3 (changed), 900 (one tag less), 1200 (one member more)
  // and 1900 (changed).
  const HITS = `Array.from({ length: 2000 }, (_, i) => ({ _id: 'h' + i, f0: 0, f1: 1, f2: 2, f3: 3, f4: 4, f5: 5, f6: 6, f7: 7, f8: 8, f9: 9, _source: { n: i, name: 'item ' + i, tags: ['a', 'b'] } }))`;
  const DOC_A = { build: `JSON.stringify({ hits: ${HITS} })` };
  const DOC_B = {
    build: `(() => { const hits = ${HITS}; hits[3]._source.n = -3; hits[900]._source.tags = ['a']; hits[1200]._source.extra = true; hits[1900]._source.name = 'renamed'; return JSON.stringify({ hits }); })()`,
  };

  /** Where one panel stands: the item marked as the current difference, and how the item at `path` is shown. */
  const WHERE = `
    const [side, path] = arguments;
    const root = document.querySelector('.compare-view__panel[data-side="' + side + '"]');
    const body = root.querySelector('.compare-view__body');
    const item = [...root.querySelectorAll('[data-path]')].find((e) => e.getAttribute('data-path') === path);
    const current = [...root.querySelectorAll('.json-current-difference')].map((e) => e.getAttribute('data-path'));
    if (!item) return { current, found: false };
    let open = true;
    for (let li = item.parentElement.closest('li'); li && root.contains(li); li = li.parentElement.closest('li')) {
      if (li.classList.contains('is-collapsed')) open = false;
    }
    const box = body.getBoundingClientRect();
    const at = item.getBoundingClientRect();
    return { current, found: true, open, inView: at.top >= box.top && at.top + 10 <= box.bottom };`;
  interface Where {
    current: string[];
    found: boolean;
    open?: boolean;
    inView?: boolean;
  }
  const where = (browser: Browser, side: Side, path: string) => browser.execute(WHERE, side, path) as Promise<Where>;
  const position = (browser: Browser) =>
    browser.execute(`return document.querySelector('.compare-view__step-position')?.textContent.trim() ?? null;`) as Promise<string | null>;

  test('the legend, the no-match text once, and stepping through the differences in full mode', async () => {
    const { browser } = app();
    await openCompare(browser);
    await pasteInto(browser, 'left', DOC_A);
    await waitFor('A shown', async () => (await panelState(browser, 'left')).tree, 60000);
    assert.equal(await browser.$('.compare-view__legend').isExisting(), false, 'no legend before comparing');
    await pasteInto(browser, 'right', DOC_B);
    await waitFor('compared', async () => Object.keys((await panelState(browser, 'left')).highlights).length > 0, 60000);

    // The legend names the three colours with the colours the trees use.
    const legend = (await browser.execute(
      `const tint = (el) => el && getComputedStyle(el).backgroundColor;
       return [...document.querySelectorAll('.compare-view__legend-entry')].map((entry) => ({
         text: entry.textContent.trim(),
         swatch: tint(entry.querySelector('.compare-view__swatch')),
         items: [...new Set([...document.querySelectorAll('.compare-view__panel li.json-compare-' + { 'only-a': 'only-a', 'only-b': 'only-b', changed: 'diff' }[entry.dataset.kind])].map(tint))],
       }));`,
    )) as Array<{ text: string; swatch: string; items: string[] }>;
    assert.deepEqual(legend.map((e) => e.text), ['only in A', 'only in B', 'changed']);
    for (const entry of legend) assert.deepEqual(entry.items, [entry.swatch], `${entry.text}: ${JSON.stringify(entry)}`);

    // A filter matching nothing: said once for the whole view.
    await typeFilter(browser, 'no-such-text-xq');
    assert.equal(await statusLine(browser), 'No paths match this filter.');
    assert.equal(await timesShown(browser, 'No paths match this filter.'), 1);
    await typeFilter(browser, '');

    // Only the full documents are stepped through.
    assert.equal(await browser.$('.compare-view__steps').isExisting(), false);
    await browser.$('.compare-view__mode[data-mode="full"]').click();
    await browser.$('[data-step="next"]').waitForExist({ timeout: 30000 });
    assert.equal(await position(browser), '');
    const leftOut = () =>
      browser.execute(
        `const root = document.querySelector(arguments[0]);
         return { folded: root.querySelectorAll('[data-deferred]').length, chunks: root.querySelectorAll('[data-chunk]').length };`,
        panel('left'),
      ) as Promise<{ folded: number; chunks: number }>;
    const before = await leftOut();
    assert.ok(before.folded >= 200 && before.chunks > 0, `the hits start folded, most of them in chunks: ${JSON.stringify(before)}`);
    const pageScroll = await browser.execute('return document.scrollingElement.scrollTop');

    // Both panels go to the path; a side without it goes to the branch above where it would be.
    const visits: Array<{ position: string; path: string; a: string; b: string }> = [
      { position: 'Difference 1 of 4', path: 'hits.3._source.n', a: 'hits.3._source.n', b: 'hits.3._source.n' },
      { position: 'Difference 2 of 4', path: 'hits.900._source.tags.1', a: 'hits.900._source.tags.1', b: 'hits.900._source.tags' },
      { position: 'Difference 3 of 4', path: 'hits.1200._source.extra', a: 'hits.1200._source', b: 'hits.1200._source.extra' },
      { position: 'Difference 4 of 4', path: 'hits.1900._source.name', a: 'hits.1900._source.name', b: 'hits.1900._source.name' },
      { position: 'Difference 1 of 4', path: 'hits.3._source.n', a: 'hits.3._source.n', b: 'hits.3._source.n' },
    ];
    for (const visit of visits) {
      await browser.$('[data-step="next"]').click();
      await waitFor(visit.position, async () => (await position(browser)) === visit.position, 10000);
      for (const [side, shownPath] of [['left', visit.a], ['right', visit.b]] as const) {
        const shown = await where(browser, side, shownPath);
        const exact = shownPath === visit.path;
        assert.deepEqual(shown, { current: exact ? [visit.path] : [], found: true, open: true, inView: true }, `${visit.position}, ${side}`);
      }
    }
    // Only the hits that lead to the differences were unfolded.
    for (const side of ['left', 'right'] as const) {
      const openHits = await browser.execute(
        `const list = document.querySelector(arguments[0] + ' li.json-root > ul > li > ul');
         return [...list.children].filter((li) => li.classList.contains('json-branch') && !li.classList.contains('is-collapsed'))
           .map((li) => li.querySelector(':scope > ul > li > .json-string').textContent);`,
        panel(side),
      );
      assert.deepEqual(openHits, ['"h3"', '"h900"', '"h1200"', '"h1900"'], side);
    }
    await browser.$('[data-step="previous"]').click();
    await waitFor('back to the last', async () => (await position(browser)) === 'Difference 4 of 4', 10000);
    assert.equal((await where(browser, 'left', 'hits.1900._source.name')).inView, true);
    assert.equal(await browser.execute('return document.scrollingElement.scrollTop'), pageScroll, 'only the panels scroll');

    // At 700 px in German the legend and the controls wrap inside the view.
    await inPage(browser, `await pinia._s.get('locale').setLocale('de');`);
    await browser.setWindowSize(700, 900);
    try {
      await waitFor('German', async () => (await position(browser)) === 'Unterschied 4 von 4', 5000);
      const spill = (await browser.execute(
        `const view = document.querySelector('.compare-view').getBoundingClientRect();
         return [...document.querySelectorAll('.compare-view__aids, .compare-view__aids *')]
           .filter((el) => el.scrollWidth > el.clientWidth + 1 || el.getBoundingClientRect().right > view.right + 1)
           .map((el) => el.className + ': ' + el.textContent.trim())
           .concat(document.scrollingElement.scrollWidth > document.scrollingElement.clientWidth ? ['the window scrolls sideways'] : []);`,
      )) as string[];
      assert.deepEqual(spill, []);
    } finally {
      await inPage(browser, `await pinia._s.get('locale').setLocale('en');`);
      await browser.setWindowSize(1400, 900);
    }
  });
});
