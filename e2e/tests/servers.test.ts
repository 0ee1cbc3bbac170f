// Connecting to the real test clusters from the server bar, saved credentials, and the saved
// servers tree, in the real app.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import type http from 'node:http';
import { Key } from 'webdriverio';
import {
  appPerSuite,
  barState,
  enterHost,
  exactly,
  hostValue,
  needClusters,
  openAuthPanel,
  startHttpServer,
  reportedVersion,
  sleep,
  statusText,
  storedValue,
  testOnClusters,
  versionStatus,
  waitFor,
  waitForStatus,
  type Browser,
  type MatrixCluster,
} from '../lib/index.js';

const env = process.env;

/** "localhost:PORT" for a URL on 127.0.0.1, as a user would type it. */
function typedForm(url: string): string {
  const u = new URL(url);
  return `localhost:${u.port}`;
}

/**
 * Connects to the cluster itself (no authentication needed) and waits for its version text, so
 * that the next step starts from a known, different status.
 */
async function connectPlain(browser: Browser, cluster: MatrixCluster): Promise<string> {
  const expected = versionStatus(cluster.productName, await reportedVersion(cluster.url));
  await enterHost(browser, cluster.url);
  await waitForStatus(browser, exactly(expected));
  return expected;
}

describe('connection', () => {
  const app = appPerSuite({ window: [1200, 800] });

  testOnClusters('perProduct', 'a localhost:port text connects, is normalised, shows the product and is restored at start', async (cluster) => {
    const { browser } = app();
    const expected = exactly(versionStatus(cluster.productName, await reportedVersion(cluster.url)));
    await enterHost(browser, `${typedForm(cluster.url)}/`);
    await waitForStatus(browser, expected);
    assert.equal(await hostValue(browser), cluster.url);
    assert.equal(await storedValue(browser, 'last_host'), cluster.url);
    // Unfocused, the field shows the host without its scheme.
    await browser.$('.app-layout__main').click();
    const overlay = await waitFor('overlay', () => browser.execute(`return document.querySelector('[data-testid="host-overlay"]')?.textContent;`));
    assert.equal(overlay, cluster.url.replace('http://', ''));

    await app().restart();
    await waitForStatus(browser, expected);
    assert.equal(await hostValue(browser), cluster.url);
  });

  test('failures show their reason and leave the bar usable', { skip: needClusters('ZT_OS_URL', 'ZT_TLS_URL') }, async () => {
    const { browser } = app();
    const before = await storedValue(browser, 'last_host');
    // A refused connection, an unknown host name, and a certificate of a CA the system does not trust.
    for (const target of ['http://127.0.0.1:1', 'http://no-such-host.invalid:9200', env.ZT_TLS_URL!]) {
      const previous = (await barState(browser)).text;
      await enterHost(browser, target);
      const text = await waitForStatus(browser, /./, previous);
      assert.doesNotMatch(text, /^Version/, target);
      const cls = await browser.$('[data-testid="connection-status"]').getAttribute('class');
      assert.match(String(cls), /server-bar__status--error/, `${target}: ${text}`);
    }
    assert.deepEqual(await storedValue(browser, 'last_host'), before);
    // Still usable afterwards.
    await enterHost(browser, env.ZT_OS_URL!);
    await waitForStatus(browser, /^Version: OpenSearch /);
  });

  testOnClusters(
    'perProduct',
    'Basic credentials: refused without them, saved in the vault, kept over a restart, cleared',
    async (cluster) => {
      const { browser } = app();
      const basicUrl = cluster.basicUrl!;
      const expected = exactly(await connectPlain(browser, cluster));
      await enterHost(browser, basicUrl);
      await waitForStatus(browser, /^Authentication failed/);

      await openAuthPanel(browser);
      assert.equal(await browser.$('[data-testid="auth-save"]').isEnabled(), false);
      await browser.$('[data-testid="auth-username"]').setValue(env.ZT_BASIC_USER!);
      await browser.$('[data-testid="auth-password"]').setValue(env.ZT_BASIC_PASS!);
      await browser.$('[data-testid="auth-save"]').click();
      await waitForStatus(browser, expected);
      const stored = (await browser.execute('return JSON.stringify(Object.assign({}, localStorage));')) as string;
      assert.ok(!stored.includes(env.ZT_BASIC_PASS!), 'the password must not be in local storage');

      await app().restart();
      await waitForStatus(browser, expected);
      assert.equal(await hostValue(browser), basicUrl);

      await openAuthPanel(browser);
      assert.equal(await browser.$('[data-testid="auth-username"]').getValue(), env.ZT_BASIC_USER);
      await browser.$('[data-testid="auth-clear"]').click();
      await waitForStatus(browser, /^Authentication failed/);

      await app().restart();
      await waitForStatus(browser, /^Authentication failed/);
    },
    { where: (c) => !!c.basicUrl, test: { skip: needClusters('ZT_BASIC_USER', 'ZT_BASIC_PASS') } },
  );

  testOnClusters(
    'all',
    'API key: accepted when right, "Authentication failed" when wrong',
    async (cluster) => {
      const { browser } = app();
      const apiKeyUrl = cluster.apiKeyUrl!;
      const expected = exactly(await connectPlain(browser, cluster));
      await enterHost(browser, apiKeyUrl);
      await waitForStatus(browser, /^Authentication failed/);
      // The key is typed for the front: the panel opens on the host in the bar.
      await browser.$('.app-layout__main').click();
      await openAuthPanel(browser);
      await browser.$('[data-testid="auth-type"]').selectByAttribute('value', 'apiKey');
      await browser.$('[data-testid="auth-api-key-id"]').setValue(env.ZT_APIKEY_ID!);
      await browser.$('[data-testid="auth-api-key"]').setValue(`${env.ZT_APIKEY_SECRET!}x`);
      // Away to the cluster itself and back: the typed key stays with the front and is refused there.
      await connectPlain(browser, cluster);
      await enterHost(browser, apiKeyUrl);
      await waitForStatus(browser, /^Authentication failed/);
      await browser.$('.app-layout__main').click();
      await openAuthPanel(browser);
      assert.equal(await browser.$('[data-testid="auth-api-key-id"]').getValue(), env.ZT_APIKEY_ID);
      await browser.$('[data-testid="auth-api-key"]').setValue(env.ZT_APIKEY_SECRET!);
      await browser.keys('Enter');
      await waitForStatus(browser, expected);
    },
    { where: (c) => !!c.apiKeyUrl, test: { skip: needClusters('ZT_APIKEY_ID', 'ZT_APIKEY_SECRET') } },
  );
});

describe('saved servers tree', () => {
  const app = appPerSuite({ window: [1200, 800] });

  const MENU = '#vaq-servers-menu';

  async function openMenu(browser: Browser) {
    if (!(await browser.$(MENU).isExisting())) await browser.$('[data-testid="servers-toggle"]').click();
    await browser.$(MENU).waitForExist({ timeout: 5000 });
  }

  async function saved(browser: Browser): Promise<Array<Record<string, unknown>>> {
    return ((await storedValue(browser, 'serversPref')) ?? []) as Array<Record<string, unknown>>;
  }

  async function addAlias(browser: Browser, button: string, alias: string) {
    await browser.$(button).click();
    const input = await browser.$('[data-testid="add-alias-input"]');
    await input.waitForExist({ timeout: 5000 });
    await input.setValue(alias);
    await browser.keys('Enter');
  }

  /** Fires a drag from one element to another the way a browser would, with one data transfer. */
  async function dragAndDrop(browser: Browser, sourceSelector: string, targetSelector: string, where: 'middle' | 'top' = 'middle') {
    await browser.execute(`
      const source = document.querySelector(${JSON.stringify(sourceSelector)});
      const target = document.querySelector(${JSON.stringify(targetSelector)});
      const rect = target.getBoundingClientRect();
      const y = ${where === 'top' ? 'rect.top + 1' : 'rect.top + rect.height / 2'};
      let dt;
      try { dt = new DataTransfer(); } catch (e) {
        const data = {};
        dt = { dropEffect: 'none', effectAllowed: 'all', setData(t, v) { data[t] = v; }, getData(t) { return data[t] || ''; } };
      }
      const fire = (el, type) => {
        let ev;
        try { ev = new DragEvent(type, { bubbles: true, cancelable: true, clientX: rect.left + 10, clientY: y, dataTransfer: dt }); }
        catch (e) { ev = new MouseEvent(type, { bubbles: true, cancelable: true, clientX: rect.left + 10, clientY: y }); }
        if (!ev.dataTransfer) Object.defineProperty(ev, 'dataTransfer', { value: dt });
        el.dispatchEvent(ev);
      };
      fire(source, 'dragstart');
      fire(target, 'dragenter');
      fire(target, 'dragover');
      fire(target, 'drop');
      fire(source, 'dragend');
    `);
  }

  test('add, rename, nest, move and delete entries', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    const url = new URL(env.ZT_OS_URL!).origin;
    await enterHost(browser, url);
    await waitForStatus(browser, /^Version: OpenSearch /);
    await browser.$('.app-layout__main').click();
    assert.equal(await browser.$('[data-testid="servers-toggle"]').getAttribute('aria-label'), 'Not saved');

    await openMenu(browser);
    await addAlias(browser, '[data-testid="save-host-button"]', 'Local');
    await waitFor('host saved', async () => (await saved(browser)).length === 1);
    assert.deepEqual(
      (await saved(browser)).map((e) => [e.name, e.host]),
      [['Local', url]],
    );
    assert.equal(await browser.$('[data-testid="servers-toggle"]').getAttribute('aria-label'), 'Local');

    await addAlias(browser, '[data-testid="add-group-button"]', 'Prod');
    await waitFor('group saved', async () => (await saved(browser)).length === 2);

    // A second group with a taken name is refused with the standard alert.
    await browser.$('[data-testid="add-group-button"]').click();
    await browser.$('[data-testid="add-alias-input"]').setValue('Prod');
    // The alert blocks the page until answered, so the click must not be a WebDriver action.
    await browser.execute(`setTimeout(() => document.querySelector('[data-testid="add-save"]').click(), 0);`);
    await waitFor('alert', async () => (await browser.getAlertText().catch(() => undefined)) === 'This alias is already used');
    await browser.acceptAlert();
    await browser.$('[data-testid="add-alias-input"]').setValue('Europe');
    await browser.keys('Enter');
    await waitFor('second group saved', async () => (await saved(browser)).length === 3);

    const ids = async () => Object.fromEntries((await saved(browser)).map((e) => [e.name, e.id as string]));
    let byName = await ids();

    // Rename Europe to EU.
    await browser.execute(`document.querySelector('[data-entry-id="${byName.Europe}"] button[aria-label="Rename group"]').click();`);
    const rename = await browser.$('[data-testid="rename-input"]');
    await rename.waitForExist({ timeout: 5000 });
    await rename.clearValue();
    await rename.setValue('EU');
    await browser.keys('Enter');
    await waitFor('renamed', async () => (await saved(browser)).some((e) => e.name === 'EU'));
    byName = await ids();

    // Nest EU inside Prod, then the host inside EU.
    await dragAndDrop(browser, `[data-entry-id="${byName.EU}"] [data-testid="drag-handle"]`, `[data-testid="server-group-${byName.Prod}"]`);
    await waitFor('EU nested', async () => (await saved(browser)).find((e) => e.name === 'EU')?.group_id === byName.Prod);
    await openMenu(browser);
    await dragAndDrop(browser, `[data-entry-id="${byName.Local}"] [data-testid="drag-handle"]`, `[data-testid="server-group-${byName.Prod}"]`);
    await waitFor('host moved', async () => (await saved(browser)).find((e) => e.name === 'Local')?.group_id === byName.Prod);
    assert.deepEqual(
      (await saved(browser)).map((e) => e.name),
      ['Prod', 'EU', 'Local'],
    );
    assert.equal(await browser.$('[data-testid="servers-toggle"]').getAttribute('aria-label'), 'Prod / Local');

    // Reorder inside Prod: Local before EU, dropped on the upper half of EU's row in the group's list.
    const list = `[data-parent-group-id="${byName.Prod}"]`;
    const reorder = async () => {
      await openMenu(browser);
      await browser.$(`[data-testid="server-group-${byName.Prod}"]`).moveTo();
      // Without a hovering pointer the group opens inline on a tap instead of in a flyout.
      if (!(await browser.$(list).isExisting())) await browser.$(`[data-testid="server-group-${byName.Prod}"] .server-group__name`).click();
      await browser.$(`${list} [data-entry-id="${byName.EU}"]`).waitForExist({ timeout: 5000 });
      await dragAndDrop(browser, `${list} [data-entry-id="${byName.Local}"] [data-testid="drag-handle"]`, `${list} [data-entry-id="${byName.EU}"]`, 'top');
    };
    const reordered = async () => (await saved(browser)).map((e) => e.name).join() === 'Prod,Local,EU';
    await reorder();
    await waitFor('reordered', reordered);

    // Deleting the group asks first, then removes everything inside it.
    await openMenu(browser);
    await browser.execute(`document.querySelector('[data-testid="server-group-${byName.Prod}"] button[aria-label="Delete group"]').click();`);
    const message = await browser.$('.confirm-dialog__message');
    await message.waitForExist({ timeout: 5000 });
    assert.match(await message.getText(), /delete group «Prod»/);
    await browser.$('.confirm-dialog__ok').click();
    await waitFor('tree emptied', async () => (await saved(browser)).length === 0);

    await app().restart();
    assert.deepEqual(await saved(browser), []);
    await waitFor('restored host', async () => (await browser.$('[data-testid="servers-toggle"]').getAttribute('aria-label')) === 'Not saved');
  });
});

/**
 * Records, in the page, what moves a menu: the pointer's moves, entering and leaving the menu's
 * parts, keys and the focus (also the window's), and menus and flyouts shown and removed. A failing
 * menu case prints it.
 */
async function recordMenuEvents(browser: Browser) {
  await browser.execute(`
    const events = (window.__menuEvents = []);
    const t0 = performance.now();
    const note = (...what) => events.push([Math.round(performance.now() - t0), ...what].join(' '));
    const name = (el) => !el || el === document.body ? 'body' : el.dataset?.testid || el.id || el.className || el.tagName;
    const parts = '.server-group__row, .server-group__flyout, #vaq-servers-menu, .server-host__link';
    for (const type of ['mouseenter', 'mouseleave']) {
      document.addEventListener(type, (e) => { if (e.target.matches?.(parts)) note(type, name(e.target)); }, true);
    }
    document.addEventListener('mousemove', (e) => note('move', e.clientX, e.clientY), true);
    for (const type of ['keydown', 'keyup']) {
      window.addEventListener(type, (e) => note(type, e.key, name(e.target)), true);
      window.addEventListener(type, (e) => note(type, e.key, 'prevented', e.defaultPrevented), false);
    }
    for (const type of ['focusin', 'focusout']) document.addEventListener(type, (e) => note(type, name(e.target)), true);
    for (const type of ['focus', 'blur']) window.addEventListener(type, (e) => { if (e.target === window) note('window', type); });
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) if (n.matches?.('.server-group__flyout, #vaq-servers-menu')) note('shown', name(n), n.style.left, n.style.top);
        for (const n of r.removedNodes) if (n.matches?.('.server-group__flyout, #vaq-servers-menu')) note('removed', name(n));
      }
    }).observe(document.body, { childList: true });`);
}
const menuEvents = async (browser: Browser) => ((await browser.execute('return window.__menuEvents ?? [];')) as string[]).join('\n');

describe('nested groups with a mouse', () => {
  const app = appPerSuite({ window: [1200, 800] });
  // Hosts that refuse at once, so that each pick ends quickly.
  const tree = [
    { id: 'g', name: 'Prod', is_group: true, fixed: false },
    { id: 's', name: 'Sub', is_group: true, fixed: false, group_id: 'g' },
    { id: 'h1', name: 'EU', is_group: false, host: 'http://127.0.0.1:1', group_id: 'g' },
    { id: 'd', name: 'Deep', is_group: true, fixed: false, group_id: 's' },
    { id: 'h2', name: 'Mid', is_group: false, host: 'http://127.0.0.1:2', group_id: 's' },
    { id: 'h3', name: 'Bottom', is_group: false, host: 'http://127.0.0.1:3', group_id: 'd' },
  ];
  const MENU = '#vaq-servers-menu';

  async function startWith(browser: Browser, list: object[]) {
    await browser.execute(`localStorage.setItem('serversPref', arguments[0]);`, JSON.stringify(list));
    await app().restart();
    assert.equal(await browser.execute(`return matchMedia('(hover: hover) and (pointer: fine)').matches;`), true, 'a hovering pointer');
  }

  /** Moves the real pointer to the middle of an element, as a hand does. */
  async function pointTo(browser: Browser, selector: string) {
    const target = await browser.$(selector);
    await target.waitForDisplayed({ timeout: 5000 });
    await browser.action('pointer', { parameters: { pointerType: 'mouse' } }).move({ origin: target, duration: 150 }).perform();
  }

  async function openMenu(browser: Browser) {
    await browser.$('.app-layout__main').click();
    await browser.$('[data-testid="servers-toggle"]').click();
    await browser.$(MENU).waitForExist({ timeout: 5000 });
  }

  const row = (group: string, inFlyoutOf?: string) =>
    `${inFlyoutOf ? `[data-testid="group-flyout-${inFlyoutOf}"] ` : ''}[data-testid="server-group-${group}"]`;
  const hostIn = (flyoutOf: string, id: string) => `[data-testid="group-flyout-${flyoutOf}"] [data-testid="server-host-${id}"]`;


  test('hosts next to and below subgroups, three levels deep, are reached and picked with the pointer', async () => {
    const { browser } = app();
    await startWith(browser, tree);
    const cases: Array<[string, string[], string]> = [
      ['over Sub to the host below it', [row('g'), row('s', 'g'), hostIn('g', 'h1')], 'http://127.0.0.1:1'],
      ['into Sub, over Deep, to the host below it', [row('g'), row('s', 'g'), row('d', 's'), hostIn('s', 'h2')], 'http://127.0.0.1:2'],
      ['three levels down', [row('g'), row('s', 'g'), row('d', 's'), hostIn('d', 'h3')], 'http://127.0.0.1:3'],
    ];
    await recordMenuEvents(browser);
    for (const [name, places, expected] of cases) {
      try {
        await openMenu(browser);
        for (const place of places) await pointTo(browser, place);
        // Resting on the host longer than any close delay: the flyouts around it must stay.
        await sleep(600);
        await browser.$(places[places.length - 1]).click();
        // The menu closes once the connect attempt has ended.
        await browser.$(MENU).waitForExist({ reverse: true, timeout: 10000 });
        assert.equal(await hostValue(browser), expected);
      } catch (e) {
        throw new Error(`${name}: ${(e as Error).message}\n--- menu events ---\n${await menuEvents(browser)}`);
      }
    }
  });

  test('a menu opened again while a picked host still connects stays open when that attempt ends', async () => {
    const held: http.ServerResponse[] = [];
    const slow = await startHttpServer((_req, res) => {
      held.push(res);
    });
    try {
      const { browser } = app();
      await startWith(browser, [...tree, { id: 'slow', name: 'Slow', is_group: false, host: slow.url }]);
      await openMenu(browser);
      await browser.$('[data-testid="server-host-slow"]').click();
      await waitFor('the probe to arrive', () => held.length > 0, 10000);
      await openMenu(browser);
      await pointTo(browser, row('g'));
      await browser.$(hostIn('g', 'h1')).waitForDisplayed({ timeout: 5000 });
      for (const res of held.splice(0)) res.writeHead(503).end();
      await waitFor('the attempt to end', async () => !(await barState(browser)).busy, 10000);
      await sleep(300);
      assert.ok(await browser.$(MENU).isExisting(), 'the reopened menu is still open');
      await pointTo(browser, hostIn('g', 'h1'));
      await browser.$(hostIn('g', 'h1')).click();
      await browser.$(MENU).waitForExist({ reverse: true, timeout: 10000 });
      assert.equal(await hostValue(browser), 'http://127.0.0.1:1');
    } finally {
      for (const res of held) res.destroy();
      await slow.close();
    }
  });
});

describe('servers menu by keyboard', () => {
  const app = appPerSuite({ window: [1200, 800] });

  /** What has the focus: a test id, or the text of a menu item. */
  const focused = (browser: Browser) =>
    browser.execute(`
      const el = document.activeElement;
      if (el?.dataset?.testid === 'servers-toggle' || el?.dataset?.testid === 'host-input') return el.dataset.testid;
      return ((el?.querySelector('.server-host__name') ?? el)?.textContent ?? '').trim();`) as Promise<string>;
  const flyoutsOpen = (browser: Browser) =>
    browser.execute(`return [...document.querySelectorAll('[data-testid^="group-flyout-"]')].map((f) => f.dataset.testid.slice('group-flyout-'.length));`) as Promise<string[]>;

  async function press(browser: Browser, key: string, expected: string, flyouts?: string[]) {
    await browser.keys(key);
    await waitFor(`focus on ${expected}`, async () => (await focused(browser)) === expected, 5000).catch(async (e) => {
      throw new Error(`${(e as Error).message}; focus is on ${JSON.stringify(await focused(browser))}\n--- menu events ---\n${await menuEvents(browser)}`);
    });
    if (flyouts) assert.deepEqual(await flyoutsOpen(browser), flyouts);
  }

  test('a host three levels deep is reached, picked and connected with keys alone; Escape brings the focus back', { skip: needClusters('ZT_OS_URL') }, async () => {
    const { browser } = app();
    const url = new URL(env.ZT_OS_URL!).origin;
    const tree = [
      { id: 'g', name: 'Prod', is_group: true, fixed: false },
      { id: 's', name: 'Sub', is_group: true, fixed: false, group_id: 'g' },
      { id: 'h1', name: 'EU', is_group: false, host: 'http://127.0.0.1:1', group_id: 'g' },
      { id: 'd', name: 'Deep', is_group: true, fixed: false, group_id: 's' },
      { id: 'h3', name: 'Search', is_group: false, host: url, group_id: 'd' },
    ];
    await browser.execute(`localStorage.setItem('serversPref', arguments[0]);`, JSON.stringify(tree));
    await app().restart();
    await recordMenuEvents(browser);
    await browser.execute(`document.querySelector('[data-testid="host-input"]').focus();`);
    assert.equal(await focused(browser), 'host-input');

    await press(browser, Key.Tab, 'servers-toggle');
    await press(browser, Key.Enter, 'Prod', []);
    await press(browser, Key.ArrowDown, '+ Group');
    await press(browser, Key.ArrowDown, 'Prod');
    await press(browser, Key.ArrowRight, 'Sub', ['g']);
    await press(browser, Key.ArrowDown, 'EU');
    await press(browser, Key.ArrowUp, 'Sub');
    await press(browser, Key.ArrowRight, 'Deep', ['g', 's']);
    await press(browser, Key.Enter, 'Search', ['g', 's', 'd']);
    await press(browser, Key.Enter, 'servers-toggle');
    await waitForStatus(browser, /^Version: OpenSearch /);
    assert.equal(await hostValue(browser), url);
    assert.equal(await browser.$('#vaq-servers-menu').isExisting(), false);
    assert.equal(await browser.$('[data-testid="servers-toggle"]').getAttribute('aria-label'), 'Deep / Search');

    await press(browser, Key.ArrowDown, 'Prod');
    await press(browser, Key.ArrowRight, 'Sub', ['g']);
    await press(browser, Key.Escape, 'Prod', []);
    await press(browser, Key.Escape, 'servers-toggle');
    assert.equal(await browser.$('#vaq-servers-menu').isExisting(), false);
    // Tab leaves an open menu for what follows the button.
    await press(browser, Key.Enter, 'Prod');
    await browser.keys(Key.Tab);
    await waitFor('the menu to close', async () => !(await browser.$('#vaq-servers-menu').isExisting()), 5000);
    assert.notEqual(await focused(browser), 'servers-toggle');
  });
});

describe('without a credential store', () => {
  const app = appPerSuite({ launch: { keyring: false }, window: [1200, 800] });

  test('saving credentials says they were not saved, and the typed ones still connect', { skip: needClusters('ZT_BASIC_URL', 'ZT_BASIC_USER', 'ZT_BASIC_PASS') }, async () => {
    const { browser } = app();
    await enterHost(browser, env.ZT_BASIC_URL!);
    await waitForStatus(browser, /^Authentication failed/);
    await openAuthPanel(browser);
    await browser.$('[data-testid="auth-username"]').setValue(env.ZT_BASIC_USER!);
    await browser.$('[data-testid="auth-password"]').setValue(env.ZT_BASIC_PASS!);
    await browser.$('[data-testid="auth-save"]').click();
    await waitForStatus(browser, /^Version: OpenSearch /);
    const message = await browser.$('[data-testid="auth-store-error"]');
    await message.waitForExist({ timeout: 5000 });
    assert.match(await message.getText(), /not saved/);
    const stored = (await browser.execute('return JSON.stringify(Object.assign({}, localStorage));')) as string;
    assert.ok(!stored.includes(env.ZT_BASIC_PASS!), 'the password must not fall back to local storage');
  });
});
