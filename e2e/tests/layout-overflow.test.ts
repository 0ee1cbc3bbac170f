// Every view, menu, panel and dialog of the real app, filled with content from a real cluster, in every
// language at a wide and a narrow window: no text may be cut off or spill out of its box, and
// neither the window nor a menu may scroll sideways. Text ends in an ellipsis only where it is
// meant to (RULES below).
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { appPerSuite, needClusters, openTab, waitFor, type Browser } from '../lib/index.js';
import { formatFaults, layoutFaults, setViewportSize, type LayoutFault, type LayoutRules } from '../lib/layout.js';
import { addRow, connect, freshForm, runSearch } from './constructor-page.js';
import { composeRequest, execRequest } from './directPage.js';
import { layoutWidths } from './layoutWidths.js';

const env = process.env;
const STORES = `const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;`;

const LANGUAGES = ['en', 'zh', 'ru', 'es', 'pt', 'de', 'fr', 'ja'] as const;
const WIDTHS = layoutWidths();
// The views are filled at the wide layout (the bar's status and its Connect button show there).
const SETUP_WIDTH = 1280;
const HEIGHT = 800;

const RULES: LayoutRules = {
  ellipsis: [
    { selector: '[data-testid="connection-status"]', why: 'the status text is cut with an ellipsis when the row has no more room; its tooltip holds all of it' },
    { selector: '.server-group__name', why: 'a saved group name, as long as the user made it, in the fixed-width servers menu' },
    { selector: '.server-dropdown__label:not(.server-dropdown__label--unsaved)', why: 'a saved name in the servers toggle is cut at the toggle width; its tooltip holds all of it' },
    { selector: '.server-host__name', why: 'a saved host name, as long as the user made it, in the fixed-width servers menu' },
    { selector: '.source-fields__chip', why: 'a chosen field name is ellipsised beyond about 220 pixels' },
    { selector: '.filter-row__nested', why: 'a nested path is ellipsised beyond about 180 pixels' },
    { selector: '.hits-table__cell', why: 'a table cell is one line, ellipsised beyond 280 pixels, with the whole text as its tooltip' },
    { selector: '[data-testid="direct-template-label"]', why: 'the active template name is cut with an ellipsis when too long' },
    { selector: '.agg-table__grid td', why: 'an aggregation table cell is one line, ellipsised beyond 320 pixels, with the whole text as its tooltip' },
    { selector: '.agg-chart__label', why: 'a bucket key beside its bar is ellipsised at the label column, with key and count as the row tooltip' },
    { selector: '.indexes-table__name', why: 'an index name is one line, ellipsised beyond 320 pixels, with the whole name as its tooltip' },
    { selector: '.indexes-table__aliases', why: 'the aliases of an index are one line, ellipsised beyond 200 pixels, with all of them as its tooltip' },
  ],
  sideways: [
    { selector: '.tab-strip', why: 'the tab strip never wraps and scrolls sideways when narrow' },
    { selector: '.hits-table__scroll', why: 'the hits table scrolls in both directions' },
    { selector: '.agg-table__scroll', why: 'an aggregation table scrolls in both directions' },
    { selector: '.indexes-table', why: 'the indexes table scrolls in both directions' },
    { selector: 'pre', why: 'preformatted JSON and command texts keep their lines' },
    { selector: '.json-tree-viewer', why: 'deep JSON keeps its indentation' },
  ],
};

/** Collects the faults of one language and width, each reported once with the screen it showed on. */
class Findings {
  readonly lines: string[] = [];
  private readonly seen = new Set<string>();
  constructor(readonly where: string) {}

  add(screen: string, faults: LayoutFault[]): void {
    const fresh = faults.filter((f) => {
      const key = `${f.kind}|${f.path}|${f.text}`;
      if (this.seen.has(key)) return false;
      this.seen.add(key);
      return true;
    });
    this.lines.push(...formatFaults(`${this.where}, ${screen}`, fresh));
  }
}

async function settle(browser: Browser): Promise<void> {
  await browser.execute(`return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));`);
}

// ZT_LAYOUT_SHOTS=folder keeps a screenshot of every measured screen there, to look at.
const SHOTS = env.ZT_LAYOUT_SHOTS;

async function measure(browser: Browser, findings: Findings, screen: string): Promise<void> {
  await settle(browser);
  findings.add(screen, await layoutFaults(browser, RULES));
  if (SHOTS) await browser.saveScreenshot(path.join(SHOTS, `${findings.where} ${screen}.png`.replace(/[^\w.-]+/g, '_')));
}

async function inStores<T>(browser: Browser, body: string, ...args: unknown[]): Promise<T> {
  const result = (await browser.execute(
    `${STORES} const args = arguments; return (async () => { ${body} })().then((value) => ({ value }), (e) => ({ failure: String(e) }));`,
    ...args,
  )) as { value?: T; failure?: string };
  if (result.failure !== undefined) throw new Error(`page script failed: ${result.failure}`);
  return result.value as T;
}

const compact = async (browser: Browser) => (await browser.execute('return window.innerWidth')) as number <= 960;

/** Opens the settings (the menu in a wide window, the bar's panel in a narrow one). */
async function openSettings(browser: Browser): Promise<void> {
  const panel = (await compact(browser)) ? '.server-bar__settings-panel' : '.settings-menu__panel';
  if (!(await browser.$(panel).isExisting())) {
    await browser.$((await compact(browser)) ? '[data-testid="header-menu-button"]' : '.settings-menu__button').click();
  }
  await browser.$(`${panel} .locale-switcher__trigger`).waitForExist({ timeout: 5000 });
}

async function openLanguageList(browser: Browser): Promise<void> {
  if (!(await browser.$('.locale-switcher__list').isExisting())) await browser.$('.locale-switcher__trigger').click();
  await browser.$('.locale-switcher__list').waitForExist({ timeout: 5000 });
}

/** Closes the settings through the button that opened them (a click elsewhere could press something). */
async function closeSettings(browser: Browser): Promise<void> {
  const open = await browser.execute(`return !!document.querySelector('.settings-menu__panel, .server-bar__settings-panel')`);
  if (open) await browser.$((await compact(browser)) ? '[data-testid="header-menu-button"]' : '.settings-menu__button').click();
  await waitFor(
    'the settings closed',
    async () => !(await browser.execute(`return !!document.querySelector('.settings-menu__panel, .server-bar__settings-panel')`)),
    5000,
  );
}

/** Chooses a language in the settings' own language list. */
async function chooseLanguage(browser: Browser, code: string): Promise<void> {
  await openSettings(browser);
  await openLanguageList(browser);
  await browser.$(`.locale-switcher__option[data-locale="${code}"]`).click();
  await waitFor(`the ${code} texts`, async () => (await browser.execute('return document.documentElement.lang')) === code, 10000);
}

async function showTab(browser: Browser, route: string, ready: string): Promise<void> {
  if ((await browser.execute('return location.hash')) !== `#/${route}`) await openTab(browser, route);
  await browser.$(ready).waitForExist({ timeout: 15000 });
}

async function openServersMenu(browser: Browser): Promise<void> {
  if (!(await browser.$('#vaq-servers-menu').isExisting())) await browser.$('[data-testid="servers-toggle"]').click();
  await browser.$('#vaq-servers-menu').waitForExist({ timeout: 5000 });
}

async function closeServersMenu(browser: Browser): Promise<void> {
  await browser.keys('Escape');
  await browser.$('#vaq-servers-menu').waitForExist({ reverse: true, timeout: 5000 });
}

interface SavedEntries {
  groupId: string;
  hostId: string;
}

/**
 * The servers menu; a group's flyout under the pointer; the rename field of a group and of a
 * host; the form that saves the connected host.
 */
async function measureServersMenu(browser: Browser, findings: Findings, saved: SavedEntries): Promise<void> {
  await openServersMenu(browser);
  await measure(browser, findings, 'servers menu');
  const group = `#vaq-servers-menu [data-testid="server-group-${saved.groupId}"]`;
  await browser.$(group).moveTo();
  await browser.$(`[data-testid="group-flyout-${saved.groupId}"]`).waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'servers menu with a group flyout');
  await browser.$(`${group} .server-menu-action`).click();
  await browser.$(`${group} [data-testid="rename-input"]`).waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'servers menu renaming a group');
  await closeServersMenu(browser);

  await openServersMenu(browser);
  await browser.$(`#vaq-servers-menu [data-testid="server-host-${saved.hostId}"] + .server-menu-action`).click();
  await browser.$('#vaq-servers-menu [data-testid="rename-input"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'servers menu renaming a host');
  await closeServersMenu(browser);

  await openServersMenu(browser);
  await browser.$('[data-testid="save-host-button"]').click();
  await browser.$('[data-testid="add-alias-input"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'servers menu saving the host');
  await closeServersMenu(browser);

  await measureInlineGroups(browser, findings, saved);
  await measureLongSavedName(browser, findings, saved);
}

const HOVER_POINTER_QUERY = '(hover: hover) and (pointer: fine)';

/**
 * The servers menu as a touch screen shows it: without a hovering pointer a group opens inline
 * on a tap. The page is told that no such pointer exists while the menu is built.
 */
async function measureInlineGroups(browser: Browser, findings: Findings, saved: SavedEntries): Promise<void> {
  await browser.execute(
    `const real = window.matchMedia.bind(window);
     window.__realMatchMedia = real;
     window.matchMedia = (query) => query === arguments[0] ? Object.assign(new EventTarget(), { matches: false, media: query, onchange: null }) : real(query);`,
    HOVER_POINTER_QUERY,
  );
  try {
    await openServersMenu(browser);
    await browser.$(`#vaq-servers-menu [data-testid="server-group-${saved.groupId}"] .server-group__name`).click();
    await browser.$('#vaq-servers-menu .server-group__inline').waitForExist({ timeout: 5000 });
    await measure(browser, findings, 'servers menu with a group open inline');
    await closeServersMenu(browser);
  } finally {
    await browser.execute('window.matchMedia = window.__realMatchMedia;');
  }
}

/** The toggle naming the connected host by a long saved name inside a group. */
async function measureLongSavedName(browser: Browser, findings: Findings, saved: SavedEntries): Promise<void> {
  const id = 'layout-long-name';
  const stored = await inStores<boolean>(
    browser,
    `const servers = pinia._s.get('servers');
     const connection = pinia._s.get('connection');
     return servers.save([...servers.list, { id: args[0], name: 'Search cluster of the order archive behind the second load balancer', is_group: false, host: connection.host, group_id: args[1] }]);`,
    id,
    saved.groupId,
  );
  assert.ok(stored, 'the long-named host was saved');
  await waitFor('the saved name in the toggle', async () => !(await browser.$('.server-dropdown__label--unsaved').isExisting()), 5000);
  await measure(browser, findings, 'servers toggle with a long saved name');
  const removed = await inStores<boolean>(
    browser,
    `const servers = pinia._s.get('servers'); return servers.save(servers.list.filter((e) => e.id !== args[0]));`,
    id,
  );
  assert.ok(removed, 'the long-named host was removed');
  await browser.$('.server-dropdown__label--unsaved').waitForExist({ timeout: 5000 });
}

async function measureAuthPanel(browser: Browser, findings: Findings): Promise<void> {
  await browser.$('[data-testid="auth-toggle"]').click();
  await browser.$('[data-testid="auth-panel"]').waitForExist({ timeout: 5000 });
  // With the host read-only, so that the bar also shows its mark.
  await browser.$('[data-testid="readonly-toggle"]').click();
  await browser.$('[data-testid="readonly-mark"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'authentication panel');
  await browser.$('[data-testid="readonly-toggle"]').click();
  await browser.$('[data-testid="readonly-mark"]').waitForExist({ reverse: true, timeout: 5000 });
  await browser.$('[data-testid="auth-toggle"]').click();
  await browser.$('[data-testid="auth-panel"]').waitForExist({ reverse: true, timeout: 5000 });
}

async function measureSettings(browser: Browser, findings: Findings): Promise<void> {
  await openSettings(browser);
  await measure(browser, findings, 'settings');
  await openLanguageList(browser);
  await measure(browser, findings, 'settings with the language list');
  await closeSettings(browser);
}

const RESULTS_SHOWN = {
  hits: '.hits-grid__card',
  table: '.hits-table__cell',
  documents: '.hits-docs__card',
  full: '.results-viewer__full .json-tree-viewer',
} as const;

/** Scrolls the first element of `selector` to the middle of the window, clear of the update offer fixed at its foot. */
async function toMiddle(browser: Browser, selector: string): Promise<void> {
  await browser.execute(`document.querySelector(arguments[0])?.scrollIntoView({ block: 'center' });`, selector);
  await settle(browser);
}

/** Shows the hits as cards, a table, documents or the full response, through the buttons or, when narrow, the list. */
async function showResultsAs(browser: Browser, view: keyof typeof RESULTS_SHOWN): Promise<void> {
  const chooser = browser.$('.results-viewer__chooser');
  await toMiddle(browser, `.results-viewer__chooser, .results-viewer__view[data-view="${view}"]`);
  if (await chooser.isExisting()) await chooser.selectByAttribute('value', view);
  else await browser.$(`.results-viewer__view[data-view="${view}"]`).click();
  await waitFor(
    `the ${view} view`,
    async () =>
      (await browser.execute(
        `const chooser = document.querySelector('.results-viewer__chooser');
         return (chooser ? chooser.value : document.querySelector('.results-viewer__view.is-active')?.dataset.view) === arguments[0];`,
        view,
      )) === true,
    10000,
  );
  await browser.$(RESULTS_SHOWN[view]).waitForExist({ timeout: 10000 });
}

/** A field input of the constructor with its list of field hints, then the input left. */
async function measureFieldHints(browser: Browser, findings: Findings, input: string, screen: string): Promise<void> {
  await browser.$(input).click();
  await browser.$('.field-hints').waitForExist({ timeout: 5000 });
  await measure(browser, findings, screen);
  // The lists close on a press outside them.
  await browser.execute(
    `document.activeElement.blur();
     document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
     document.body.click();`,
  );
  await browser.$('.field-hints').waitForExist({ reverse: true, timeout: 5000 });
}

// A reply of the cluster with aggregations: a terms aggregation with an average and terms
// under it (a path column and a chart) and a stats aggregation (name/value rows). Fetched once.
const AGGREGATIONS_BODY = {
  size: 0,
  aggs: {
    by_category: { terms: { field: 'category' }, aggs: { avg_price: { avg: { field: 'price' } }, by_tag: { terms: { field: 'tags', size: 2 } } } },
    price_stats: { stats: { field: 'price' } },
  },
};
let aggregationsReply: unknown;

/**
 * The Aggregations view in the constructor's results: its reply is put in for this screen and the
 * search's own put back after (the constructor cannot send aggregations; a direct query body this
 * long would not fit its box).
 */
async function measureAggregations(browser: Browser, findings: Findings): Promise<void> {
  await inStores(
    browser,
    `const c = pinia._s.get('constructor');
     window.__ztKept = { data: c.resultData, hits: c.searchHits, total: c.resultsTotal };
     c.resultData = args[0]; c.searchHits = []; c.resultsTotal = args[0].hits.total.value;`,
    aggregationsReply,
  );
  // Aggregations and no hits: the viewer opens on them by itself.
  await browser.$('[data-testid="agg-table"]').waitForExist({ timeout: 10000 });
  await measure(browser, findings, 'constructor with the Aggregations view');
  await inStores(
    browser,
    `const c = pinia._s.get('constructor'); const kept = window.__ztKept;
     c.resultData = kept.data; c.searchHits = kept.hits; c.resultsTotal = kept.total;`,
  );
}

/** The document dialog opened from the first card: shown, edited, refusing a text that is not JSON, asking to delete. Nothing is sent. */
async function measureDocumentDialog(browser: Browser, findings: Findings): Promise<void> {
  const dialog = '[data-testid="document-dialog"]';
  await toMiddle(browser, '.hits-grid__card [data-testid="document-open"]');
  await browser.$('.hits-grid__card [data-testid="document-open"]').click();
  await browser.$(`${dialog}[data-phase="shown"]`).waitForExist({ timeout: 10000 });
  await measure(browser, findings, 'document dialog');
  await browser.$('[data-testid="document-edit"]').click();
  await browser.$('[data-testid="document-editor"]').waitForExist({ timeout: 5000 });
  await browser.$('[data-testid="document-editor"]').setValue('{');
  await browser.$('[data-testid="document-save"]').click();
  await browser.$('[data-testid="document-notice"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'document dialog editing, refusing a text that is not JSON');
  await browser.$('[data-testid="document-cancel"]').click();
  await browser.$('[data-testid="document-delete"]').click();
  await browser.$('[data-testid="document-delete-question"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'document dialog asking to delete');
  await browser.$('[data-testid="document-delete-cancel"]').click();
  await browser.$('[data-testid="document-close"]').click();
  await browser.$(dialog).waitForExist({ reverse: true, timeout: 5000 });
}

async function measureConstructor(browser: Browser, findings: Findings): Promise<void> {
  await showTab(browser, 'constructor', '.hits-grid__card');
  await measure(browser, findings, 'constructor with hits');
  await measureDocumentDialog(browser, findings);
  await browser.$('#index-input').click();
  await browser.$('[data-testid="index-list"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'constructor with the index list');
  await browser.execute('document.activeElement.blur()');
  await browser.$('[data-testid="index-list"]').waitForExist({ reverse: true, timeout: 5000 });
  await showResultsAs(browser, 'table');
  await measure(browser, findings, 'constructor with a table of hits');
  // A header click sorts on screen: the note and the offer to sort on the cluster show.
  await toMiddle(browser, '.hits-table__grid thead button[data-column="category"]');
  await browser.$('.hits-table__grid thead button[data-column="category"]').click();
  await browser.$('.hits-table__cluster-sort').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'constructor with a table sorted on screen');
  await showResultsAs(browser, 'documents');
  await measure(browser, findings, 'constructor with the hits as documents');
  // While the documents layout is the chosen view (the full response, once chosen, is kept).
  await measureAggregations(browser, findings);
  await showResultsAs(browser, 'full');
  await measure(browser, findings, 'constructor with the full response');
  await showResultsAs(browser, 'hits');
  await measureFieldHints(browser, findings, '.filter-row__field input', 'constructor with the field hints of a filter row');
  await measureFieldHints(browser, findings, '.sort-row [data-testid="sort-field"]', 'constructor with the field hints of a sort row');
  await browser.$('.source-fields__add').click();
  await measureFieldHints(browser, findings, '.source-fields__input input', 'constructor with the field hints of the field picker');
  await browser.$('.search-toolbar__toggle-preview').click();
  await browser.$('[data-testid="query-preview"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'constructor with the query shown');
  await browser.$('.search-toolbar__toggle-preview').click();
  await browser.$('[data-testid="query-preview"]').waitForExist({ reverse: true, timeout: 5000 });
  // A confirmation: clearing the filter rows asks first.
  await browser.$('.query-filters__clear').click();
  await browser.$('.confirm-dialog').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'confirmation dialog');
  await browser.$('.confirm-dialog__cancel').click();
  await browser.$('.confirm-dialog').waitForExist({ reverse: true, timeout: 5000 });
}

/** The export dialog of the shown search: its choices, then its progress and the end naming the file. */
async function measureExportDialog(browser: Browser, findings: Findings): Promise<void> {
  await toMiddle(browser, '[data-testid="export-all"]');
  await browser.$('[data-testid="export-all"]').click();
  await browser.$('[data-testid="export-dialog"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'export dialog');
  await browser.$('[data-testid="export-start"]').click();
  await browser.$('[data-testid="export-result"], [data-testid="export-error"]').waitForExist({ timeout: 30000 });
  await measure(browser, findings, 'export dialog at its end');
  await browser.$('[data-testid="export-close"]').click();
  await browser.$('[data-testid="export-dialog"]').waitForExist({ reverse: true, timeout: 5000 });
}

async function measureDirect(browser: Browser, findings: Findings): Promise<void> {
  await showTab(browser, 'direct', '[data-testid="direct-response"] .results-viewer');
  await measure(browser, findings, 'direct query with a reply');
  await measureExportDialog(browser, findings);
  await browser.$('[data-tab="viewer"]').click();
  await browser.$('[data-testid="direct-preview"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'direct query as a command');
  await browser.$('[data-tab="editor"]').click();
  await browser.$('[data-testid="direct-url"]').waitForExist({ timeout: 5000 });
  await browser.$('.direct-view__save-current').click();
  await browser.$('.direct-view__template-name').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'direct query saving a template');
  await browser.$('.direct-view__template-cancel').click();
  await browser.$('.direct-view__template-name').waitForExist({ reverse: true, timeout: 5000 });
  // The suggestions of the index variable, grouped by alias and as a plain list.
  await browser.$('input[data-testid="direct-index-value"]').click();
  for (const mode of ['groupByAlias', 'indexList']) {
    await browser.$(`[data-testid="direct-index-suggestions"] [data-mode="${mode}"]`).click();
    await browser.$(`[data-testid="direct-index-suggestions"] [data-mode="${mode}"].is-active`).waitForExist({ timeout: 5000 });
    await measure(browser, findings, `direct query with the index suggestions (${mode})`);
  }
  await browser.execute('document.activeElement.blur()');
  await browser.$('[data-testid="direct-index-suggestions"]').waitForExist({ reverse: true, timeout: 5000 });
  // The variable menu of the path field, then its prompt for a new name.
  await browser.execute(
    `document.querySelector('[data-testid="direct-url"]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 300, clientY: 200 }));`,
  );
  await browser.$('.direct-insert-menu').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'variable menu');
  await browser.$('.direct-insert-menu__new').click();
  await browser.$('.confirm-dialog input').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'prompt dialog');
  await browser.$('.confirm-dialog__cancel').click();
  await browser.$('.confirm-dialog').waitForExist({ reverse: true, timeout: 5000 });
  await browser.keys('Escape');
}

/** The cluster view, its monitoring parameters, and the JSON pop-up of a node. */
async function measureCluster(browser: Browser, findings: Findings): Promise<void> {
  await showTab(browser, 'cluster', '[data-testid="cluster-node"]');
  await measure(browser, findings, 'cluster');
  await browser.$('[data-testid="cluster-params-toggle"]').click();
  await browser.$('[data-testid="cluster-params"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'cluster with the monitoring parameters');
  await browser.$('[data-testid="cluster-params-toggle"]').click();
  await browser.$('[data-testid="cluster-params"]').waitForExist({ reverse: true, timeout: 5000 });
  await browser.$('[data-testid="cluster-node-info"]').click();
  await browser.$('.cluster-json-modal').waitForExist({ timeout: 10000 });
  await measure(browser, findings, 'node information pop-up');
  await browser.keys('Escape');
  await browser.$('.cluster-json-modal').waitForExist({ reverse: true, timeout: 5000 });
  for (const [opener, screen] of [
    ['[data-testid="cluster-shard"]', 'shard pop-up'],
    ['[data-testid="cluster-index-metadata"]', 'index metadata pop-up'],
  ]) {
    await browser.$(opener).click();
    await browser.$('.cluster-json-modal').waitForExist({ timeout: 10000 });
    await measure(browser, findings, screen);
    await browser.keys('Escape');
    await browser.$('.cluster-json-modal').waitForExist({ reverse: true, timeout: 5000 });
  }
}

/** The Indexes view, a row's action menu, and the delete and create dialogs. */
async function measureIndexes(browser: Browser, findings: Findings): Promise<void> {
  await showTab(browser, 'indexes', '[data-testid="index-row"][data-index="products"]');
  await measure(browser, findings, 'indexes');
  const row = '[data-testid="index-row"][data-index="products"]';
  await browser.$(`${row} [data-testid="index-actions"]`).click();
  await browser.$('[data-testid="index-actions-menu"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'index actions menu');
  await browser.$('[data-testid="index-action-delete"]').click();
  await browser.$('[data-testid="index-delete-dialog"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'index delete dialog');
  await browser.$('[data-testid="confirm-typed-cancel"]').click();
  await browser.$('[data-testid="index-delete-dialog"]').waitForExist({ reverse: true, timeout: 5000 });
  // Two rows selected: the delete dialog lists them with their totals.
  await browser.$(`${row} [data-testid="index-select"]`).click();
  await browser.$$('[data-testid="index-row"]:not([data-index="products"]) [data-testid="index-select"]')[0].click();
  await browser.$('[data-testid="index-selected-delete"]').click();
  await browser.$('[data-testid="index-delete-list"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'index delete dialog for two');
  await browser.$('[data-testid="confirm-typed-cancel"]').click();
  await browser.$('[data-testid="index-select-shown"]').click();
  await browser.$('[data-testid="index-select-shown"]').click();
  await browser.$('[data-testid="index-create"]').click();
  await browser.$('[data-testid="index-create-dialog"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'index create dialog');
  await browser.$('[data-testid="index-create-cancel"]').click();
  await browser.$('[data-testid="index-create-dialog"]').waitForExist({ reverse: true, timeout: 5000 });
  // The import dialog, then Start without a file: it asks for one and sends nothing.
  await browser.$('[data-testid="import-open"]').click();
  await browser.$('[data-testid="import-dialog"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'import dialog');
  await browser.$('[data-testid="import-start"]').click();
  await browser.$('[data-testid="import-problem"]').waitForExist({ timeout: 5000 });
  await measure(browser, findings, 'import dialog asking for a file');
  await browser.$('[data-testid="import-close"]').click();
  await browser.$('[data-testid="import-dialog"]').waitForExist({ reverse: true, timeout: 5000 });
}

describe('text fits its box in every language', { skip: needClusters('ZT_OS_URL') }, () => {
  const app = appPerSuite({ window: [SETUP_WIDTH, HEIGHT] });
  let saved: SavedEntries = { groupId: '', hostId: '' };

  before(async () => {
    const { browser } = app();
    await setViewportSize(browser, SETUP_WIDTH, HEIGHT);

    // A saved group holding a saved host and a saved host at the top (saved as typed, without
    // connecting), then a connection to a host that is not saved, so that the menu offers
    // "Save host" and the toggle reads "Not saved".
    saved = await inStores<SavedEntries>(
      browser,
      `const servers = pinia._s.get('servers');
       const connection = pinia._s.get('connection');
       servers.startAdd('group', null); servers.newAlias = 'Production in Frankfurt am Main'; await servers.saveNew();
       const group = servers.list.find((e) => e.is_group);
       connection.host = 'http://search-eu.example:9200';
       servers.startAdd('host', group.id); servers.newAlias = 'Three nodes behind the load balancer'; await servers.saveNew();
       connection.host = 'http://staging.example:9200';
       servers.startAdd('host', null); servers.newAlias = 'Staging search'; await servers.saveNew();
       const host = servers.list.find((e) => e.name === 'Staging search');
       return { groupId: group.id, hostId: host.id };`,
    );
    await connect(browser, new URL(env.ZT_OS_URL!).origin);
    const answer = await fetch(`${new URL(env.ZT_OS_URL!).origin}/products/_search`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(AGGREGATIONS_BODY),
    });
    assert.equal(answer.status, 200, 'the aggregations search');
    aggregationsReply = await answer.json();

    // The constructor with a filter row, chosen fields and hits; two of them handed to compare.
    await showTab(browser, 'constructor', '#index-input');
    await freshForm(browser, 'products');
    await addRow(browser, { field: 'category', value: 'books' });
    await addRow(browser, { field: 'variants.color', value: 'red' });
    // A row of each other form of the value controls: range bounds, the terms list (empty, to show
    // its placeholder) and the boolean chooser; optional beside the rows above, so the hits stay.
    await addRow(browser, { field: 'price', globalType: 'should', filterType: 'range', rangeFrom: 'gt', valueFrom: '10', rangeTo: 'lt', valueTo: '1000' });
    await addRow(browser, { field: 'tags', globalType: 'should', filterType: 'terms', value: '' });
    await addRow(browser, { field: 'in_stock', globalType: 'should', filterType: 'term', value: 'true' });
    await inStores(browser, `const c = pinia._s.get('constructor'); for (const f of ['name', 'category', 'variants.color']) c.addSourceField(f);`);
    // Two sort rows: a direction and a choice for documents without the field.
    await inStores(
      browser,
      `const c = pinia._s.get('constructor');
       c.addSort(); c.addSort();
       Object.assign(c.query.sort[0], { field: 'price', order: 'desc' });
       Object.assign(c.query.sort[1], { field: 'created', missing: '_last' });`,
    );
    const outcome = await runSearch(browser);
    assert.ok(outcome.ids.length >= 2, `hits: ${JSON.stringify(outcome)}`);
    await browser.$('.hits-grid__card .hits-grid__compare-a').click();
    await browser.$$('.hits-grid__card')[1].$('.hits-grid__compare-b').click();

    await showTab(browser, 'direct', '[data-testid="direct-request"]');
    await composeRequest(browser, 'POST', 'products/_search', '{"size": 3}');
    // An index variable, whose field offers the cluster's indexes.
    await browser.$('.direct-view__add-variable').click();
    const variables = await browser.$$('.direct-view__var-name').length;
    await browser.$$('.direct-view__var-name')[variables - 1].setValue('index');
    // An index that exists, so that its suggestions show only while the field has the focus.
    await browser.$('input[data-testid="direct-index-value"]').setValue('products');
    await browser.execute('document.activeElement.blur()');
    await browser.$('[data-testid="direct-index-suggestions"]').waitForExist({ reverse: true, timeout: 5000 });
    // Saved as a template of the user's and applied, so that the template row shows.
    await browser.$('.direct-view__save-current').click();
    await browser.$('.direct-view__template-name').setValue('Top products by stock');
    await browser.$('.direct-view__template-submit').click();
    await browser.$('.direct-view__user-template').click();
    await browser.$('[data-testid="direct-template-label"]').waitForExist({ timeout: 5000 });
    assert.ok((await execRequest(browser)).succeeded);

    await showTab(browser, 'cluster', '[data-testid="cluster-view"]');
    await waitFor('the cluster view', async () => (await browser.execute(`return document.querySelector('[data-testid="cluster-view"]')?.dataset.state`)) === 'content', 20000);
    await browser.$('[data-testid="cluster-expand-all"]').click();

    // The update offer, after a failed install (its longest form), stays on screen under every view.
    await inStores(
      browser,
      `const updater = pinia._s.get('desktopUpdater');
       updater.offer('9.8.7', async () => { throw new Error('update failed'); });
       await updater.install();`,
    );
    await browser.$('[data-testid="updater-error"]').waitForExist({ timeout: 5000 });
  });

  for (const width of WIDTHS) {
    for (const language of LANGUAGES) {
      test(`${language} at ${width} px`, async () => {
        const { browser } = app();
        await setViewportSize(browser, width, HEIGHT);
        await chooseLanguage(browser, language);
        await closeSettings(browser);
        const findings = new Findings(`${language}, ${width} px`);

        await measureConstructor(browser, findings);
        await measureServersMenu(browser, findings, saved);
        await measureAuthPanel(browser, findings);
        await measureSettings(browser, findings);
        await measureDirect(browser, findings);
        await showTab(browser, 'history', '[data-testid="history-entry"]');
        await measure(browser, findings, 'history');
        await showTab(browser, 'compare', '.compare-view__panel .json-tree-viewer');
        await measure(browser, findings, 'compare');
        await measureCluster(browser, findings);
        await measureIndexes(browser, findings);

        assert.deepEqual(findings.lines, [], `text that does not fit:\n${findings.lines.join('\n')}`);
      });
    }
  }
});
