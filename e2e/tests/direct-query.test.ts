// The direct query view in the real app against real OpenSearch and Elasticsearch nodes: the
// built-in templates run for real, plain requests of every kind, rejected and non-JSON replies,
// the authenticating fronts, and every shown command line run again in a real shell with curl.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { appPerSuite, matrixClusters, needClusters, sleep, waitFor, type Browser } from '../lib/index.js';
import {
  applyTemplate,
  clickOnText,
  clusterDelete,
  clusterGet,
  composeRequest,
  deleteQuestion,
  enterHost,
  execRequest,
  Key,
  openDirect,
  pointerClick,
  pressExec,
  pressKeys,
  previewCommand,
  readStores,
  runCommandInShell,
  setVariable,
  showEditor,
  typeByKeys,
} from './directPage.js';

const env = process.env;
/** Every running cluster; the product-independent shell case runs on one cluster per product. */
const CLUSTERS = matrixClusters('all');
if (CLUSTERS.length === 0) test('direct query on a real cluster', { skip: 'no test cluster is running' }, () => {});

/** Waits until the connection is up to this host (the status line alone may be the previous host's). */
async function waitForConnection(browser: Browser, url: string): Promise<void> {
  const origin = new URL(url).origin;
  await waitFor(`connected to ${origin}`, async () => readStores<boolean>(browser, `(c => c.status === 'connected' && c.host === arguments[0])(pinia._s.get('connection'))`, origin), 30000);
}

const catalogNames = (browser: Browser) => readStores<string[]>(browser, `pinia._s.get('cluster-data').indexes.map((e) => e.name)`);

/** The shown command, run in a shell: same success as the app, and the cluster's status. */
async function commandAgrees(browser: Browser, appSucceeded: boolean, expectedStatus?: number): Promise<string> {
  const command = await previewCommand(browser);
  const { status } = runCommandInShell(command);
  assert.equal(Number(status) >= 200 && Number(status) < 300, appSucceeded, `${command}\n→ ${status}`);
  if (expectedStatus !== undefined) assert.equal(Number(status), expectedStatus, command);
  return command;
}

for (const cluster of CLUSTERS) {
  const product = cluster.productName;
  describe(`direct query on ${product} ${cluster.major}`, () => {
    const app = appPerSuite({ window: [1400, 1000] });
    const base = () => cluster.url;
    const stamp = `${Date.now()}`;
    const index = `zt-direct-${cluster.id}-${stamp}`;
    const alias = `${index}-alias`;

    after(() => {
      clusterDelete(`${base()}/${index}`);
    });

    test('the built-in templates: search, create, alias, unalias, delete, with the catalog following', async () => {
      const { browser } = app();
      await enterHost(browser, base(), new RegExp(`^Version: ${product} \\d`));
      await openDirect(browser);

      // Search on an index picked from the suggestions.
      await applyTemplate(browser, 0);
      const value = browser.$('input[data-testid="direct-index-value"]');
      await value.click();
      await browser.$('[data-testid="direct-index-suggestions"]').waitForExist({ timeout: 10000 });
      await browser.$('[data-testid="direct-index-suggestions"] [data-mode="indexList"]').click();
      const link = browser.$('[data-testid="direct-index-suggestions"] .index-suggestions__pick[data-name="products"]');
      await link.waitForExist({ timeout: 5000 });
      await link.click();
      assert.equal(await value.getValue(), 'products');
      let outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.equal(outcome.title, 'Results: 60');
      await commandAgrees(browser, true, 200);

      // Create Index with a new name; the constructor's catalog shows it.
      await applyTemplate(browser, 1);
      await setVariable(browser, 'new_index', index);
      outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.equal((outcome.data as { acknowledged?: boolean }).acknowledged, true);
      await waitFor('the catalog to list the new index', async () => (await catalogNames(browser)).includes(index), 10000);

      // Add Alias, then Delete Alias.
      await applyTemplate(browser, 3);
      await setVariable(browser, 'index', index);
      await setVariable(browser, 'alias', alias);
      await commandAgrees(browser, true, 200); // adding an alias twice is accepted by the cluster
      outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.match(clusterGet(`${base()}/${index}/_alias`).body, new RegExp(`"${alias}"`));
      await applyTemplate(browser, 4);
      await setVariable(browser, 'index', index);
      await setVariable(browser, 'alias', alias);
      outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.doesNotMatch(clusterGet(`${base()}/${index}/_alias`).body, new RegExp(`"${alias}"`));

      // Delete Index: the question names the host and the path; declined leaves everything,
      // confirmed deletes; the catalog follows.
      await applyTemplate(browser, 2);
      await setVariable(browser, 'index', index);
      await pointerClick(browser, '[data-testid="direct-exec"]');
      await browser.$('.confirm-dialog').waitForExist({ timeout: 5000 });
      // Below the target, the impact read before asking: one empty index, its size as this cluster stores it.
      const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      assert.match(
        await deleteQuestion(browser),
        new RegExp(`^Run this DELETE request\\?\n\nHost: ${escaped(base())}\nPath: /${escaped(index)}\n\nIndexes named: 1; documents: 0; size: [\\d.,]+ \\S+\\.$`),
      );
      await pointerClick(browser, '.confirm-dialog__cancel');
      assert.equal(await browser.$('[data-testid="direct-response"]').isExisting(), false);
      assert.equal(clusterGet(`${base()}/${index}`).status, 200);
      outcome = await execRequest(browser, true);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.equal(clusterGet(`${base()}/${index}`).status, 404);
      await waitFor('the catalog to drop the index', async () => !(await catalogNames(browser)).includes(index), 10000);
      // The same DELETE again: the cluster rejects it, and so does the copied command.
      await commandAgrees(browser, false, 404);

      // An empty index value: "URL is required", no confirmation, nothing sent.
      await setVariable(browser, 'index', '');
      await browser.$('[data-testid="direct-exec"]').click();
      await waitFor('the refusal', async () => (await readStores<string | null>(browser, `pinia._s.get('direct-query').resultErrorKey`)) === 'direct.urlRequired');
      assert.equal(await browser.$('.confirm-dialog').isExisting(), false);
      assert.equal(await browser.$('[data-testid="direct-response"] .results-viewer__error').getText(), 'URL is required');
    });

    test('plain requests: cat as JSON and as text, HEAD, a PUT with a body, a rejected request', async () => {
      const { browser } = app();
      await openDirect(browser);

      await composeRequest(browser, 'GET', '_cat/indices?format=json');
      let outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true);
      assert.ok((outcome.data as Array<{ index: string }>).some((row) => row.index === 'products'));
      assert.equal(outcome.title, 'Response');
      await commandAgrees(browser, true, 200);

      await composeRequest(browser, 'GET', '_cat/indices');
      outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true);
      assert.equal(typeof outcome.data, 'string');
      assert.match(outcome.data as string, /products/);
      assert.equal(await browser.$('[data-testid="direct-response"] .json-tree-viewer').isExisting(), false, 'a text reply is not read as JSON');
      assert.match(
        String(await browser.execute(`return document.querySelector('[data-testid="direct-response"] [data-testid="reply-text"]')?.innerText ?? '';`)),
        /^(green|yellow)\s+open\s+products\s/m,
        'a text reply is shown as its text',
      );

      await composeRequest(browser, 'HEAD', 'products');
      outcome = await execRequest(browser);
      assert.deepEqual([outcome.succeeded, outcome.data, outcome.responseShown], [true, null, false]);
      await commandAgrees(browser, true, 200);
      await composeRequest(browser, 'HEAD', 'zt-no-such-index');
      outcome = await execRequest(browser);
      assert.equal(outcome.errorText, 'HTTP 404');
      await commandAgrees(browser, false, 404);

      const putIndex = `zt-direct-put-${cluster.id}-${Date.now()}`;
      try {
        await composeRequest(browser, 'PUT', putIndex, '{"settings":{"number_of_replicas":0},"mappings":{"properties":{"t":{"type":"keyword"}}}}');
        outcome = await execRequest(browser);
        assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
        assert.match(clusterGet(`${base()}/${putIndex}/_mapping`).body, /"t":\{"type":"keyword"\}/);
        // The same PUT again: the index exists, both the app and the copied command are refused.
        outcome = await execRequest(browser);
        assert.equal(outcome.succeeded, false);
        assert.match(outcome.errorText ?? '', /^\{\n {2}"error": \{\n/, 'the rejection is shown pretty');
        assert.match(outcome.errorText ?? '', /resource_already_exists_exception/);
        await commandAgrees(browser, false, 400);
      } finally {
        clusterDelete(`${base()}/${putIndex}`);
      }

      await composeRequest(browser, 'POST', 'products/_search', '{"query":{"no_such_query":{}}}');
      outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, false);
      assert.match(outcome.errorText ?? '', /"status": 400/);
      await commandAgrees(browser, false, 400);
    });

    test('a body that is invalid after substitution is refused before sending; an empty path is refused too', async () => {
      const { browser } = app();
      await openDirect(browser);
      await composeRequest(browser, 'POST', 'products/_search', '{"size": <n>}');
      assert.match(await browser.$('[data-testid="direct-body-error"]').getText(), /^Invalid JSON in request body: /);
      let outcome = await execRequest(browser);
      assert.equal(outcome.errorText, 'Invalid JSON in request body');
      // With n = 1 the same body is valid JSON once substituted.
      await browser.$('.direct-view__add-variable').click();
      const names = await browser.$$('[data-testid="direct-variable"] .direct-view__var-name');
      await names[(await names.length) - 1].setValue('n');
      await setVariable(browser, 'n', '1');
      outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.equal((outcome.data as { hits: { hits: unknown[] } }).hits.hits.length, 1);
      await commandAgrees(browser, true, 200);

      // Form A: without a path the command is a placeholder that curl refuses, as the app does.
      await composeRequest(browser, 'GET', '');
      outcome = await execRequest(browser);
      assert.equal(outcome.errorText, 'URL is required');
      const command = await previewCommand(browser);
      assert.equal(command, 'curl -sS -X GET "<host>/<path>" \\');
      assert.notEqual(runCommandInShell(command).exitCode, 0);
    });

    if (cluster.perProduct) test('quotes, $, backticks and line breaks in a body stay inert in the copied command', async () => {
      const { browser } = app();
      await openDirect(browser);
      const docIndex = `zt-direct-shell-${cluster.id}-${Date.now()}`;
      const value = 'it\'s "$HOME" `touch /tmp/zt-e2e-pwn` $(touch /tmp/zt-e2e-pwn) \\ !x\nnext';
      try {
        await composeRequest(browser, 'PUT', `${docIndex}/_doc/1?refresh=true`, JSON.stringify({ t: value }));
        const outcome = await execRequest(browser);
        assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
        clusterDelete(`${base()}/${docIndex}/_doc/1?refresh=true`);
        const command = await commandAgrees(browser, true, 201);
        assert.equal(command.split('\n').length, 2 + 3, 'two lines, then the data line carrying the three lines of the pretty body');
        assert.equal(JSON.parse(clusterGet(`${base()}/${docIndex}/_doc/1`).body)._source.t, value);
        assert.equal(fs.existsSync('/tmp/zt-e2e-pwn'), false, 'nothing in the body ran');

        // The Copy button puts the same text on the system clipboard.
        await browser.$('.direct-view__copy').click();
        assert.equal(await browser.$('.direct-view__copy').getText(), 'Copied');
        await browser.execute(`window.__clipboard = null;
          document.addEventListener('click', () => {
            navigator.clipboard.readText().then((text) => { window.__clipboard = { text }; }, (e) => { window.__clipboard = { failed: String(e) }; });
          }, { once: true, capture: true });`);
        await browser.$('[data-testid="direct-preview"]').click();
        const read = await waitFor('the clipboard', async () => ((await browser.execute('return window.__clipboard')) as { text?: string } | null) ?? undefined, 5000);
        assert.equal(read.text, command);
      } finally {
        clusterDelete(`${base()}/${docIndex}`);
      }
    });
  });
}

const PERSON_CLUSTER = matrixClusters('perProduct', (c) => c.product === 'opensearch')[0] ?? CLUSTERS[0];
const URL_FIELD = '[data-testid="direct-url"]';
const BODY_FIELD = '[data-testid="direct-body"]';
const EXEC = '[data-testid="direct-exec"]';

const fieldText = (browser: Browser, selector: string) => browser.$(selector).getValue();
const execButton = async (browser: Browser) => ({
  label: String(await browser.execute(`return document.querySelector(arguments[0]).textContent.trim();`, EXEC)),
  enabled: await browser.$(EXEC).isEnabled(),
});

describe('direct query on the person’s path: typed, left, right-clicked and run with the mouse and keys', { skip: PERSON_CLUSTER ? false : 'no test cluster is running' }, () => {
  const app = appPerSuite({ window: [1400, 1000] });
  const base = () => PERSON_CLUSTER!.url;
  const index = `zt-direct-person-${Date.now()}`;
  after(() => clusterDelete(`${base()}/${index}`));

  test('a body with a big integer is re-printed and sent with its digits; the copied command keeps repeated keys', async () => {
    const { browser } = app();
    await enterHost(browser, base(), new RegExp(`^Version: ${PERSON_CLUSTER!.productName} \\d`));
    await openDirect(browser);
    await showEditor(browser);
    await typeByKeys(browser, URL_FIELD, `${index}/_doc/1?refresh=true`);
    await typeByKeys(browser, BODY_FIELD, '{"id":1234567890123456789,"price":1.50}');
    await pointerClick(browser, '[data-testid="direct-request"] .direct-view__hint');
    await waitFor('the body to be re-printed', async () => (await fieldText(browser, BODY_FIELD)).includes('\n'), 5000);
    assert.equal(await fieldText(browser, BODY_FIELD), '{\n  "id": 1234567890123456789,\n  "price": 1.50\n}');

    const outcome = await pressExec(browser);
    assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
    // The cluster keeps the source as it was sent.
    const source = clusterGet(`${base()}/${index}/_source/1`).body;
    assert.match(source, /"id"\s*:\s*1234567890123456789\b/, source);
    assert.match(source, /"price"\s*:\s*1\.50\b/, source);

    await typeByKeys(browser, BODY_FIELD, '{"a":1,"a":2}');
    const command = await previewCommand(browser);
    assert.match(command, /--data '\{\n {2}"a": 1,\n {2}"a": 2\n\}'$/, command);
  });

  test('a template applied while a request runs leaves Exec usable, and the old reply does not land', async () => {
    const { browser } = app();
    await showEditor(browser);
    // A read the cluster holds for a few seconds: it waits for nodes that never come.
    await typeByKeys(browser, URL_FIELD, '_cluster/health?wait_for_nodes=99&timeout=4s');
    await typeByKeys(browser, BODY_FIELD, '');
    // The method by keys: from the Editor tab over Viewer and Hide to the selector, then the letter of GET.
    await pointerClick(browser, '[data-tab="editor"]');
    await pressKeys(browser, Key.Tab, Key.Tab, Key.Tab, 'g');
    await waitFor('the method GET', async () => (await browser.$('[data-testid="direct-method"]').getValue()) === 'GET', 5000);
    await pointerClick(browser, EXEC);
    await waitFor('the run to start', async () => (await execButton(browser)).label === 'Executing…', 5000);
    await pointerClick(browser, '[data-template-id="1"]');
    assert.deepEqual(await execButton(browser), { label: 'Exec', enabled: true });
    await sleep(6000);
    assert.deepEqual(await execButton(browser), { label: 'Exec', enabled: true });
    assert.equal(await browser.$('[data-testid="direct-response"]').isExisting(), false, 'the reply of the replaced request is not shown');
  });

  // Last: after its right click the driver can no longer type Shift characters (see clickOnText).
  test('"+ New variable…" puts the token where the selection was, though the prompt takes the focus', async () => {
    const { browser } = app();
    await showEditor(browser);
    await typeByKeys(browser, BODY_FIELD, '{"user":"kimchy"}');
    // A double click selects the word; the right click on it opens the menu.
    await clickOnText(browser, '[data-testid="direct-body"]', 'kimchy', 'double');
    await clickOnText(browser, '[data-testid="direct-body"]', 'kimchy', 'right');
    await pointerClick(browser, '.direct-insert-menu__new');
    await browser.$('.confirm-dialog__input').waitForDisplayed({ timeout: 5000 });
    await pressKeys(browser, 'u', Key.Enter);
    await waitFor('the token to be inserted', async () => (await fieldText(browser, BODY_FIELD)).includes('<u>'), 5000).catch(async (e) => {
      throw new Error(`${(e as Error).message}; the body reads ${JSON.stringify(await fieldText(browser, BODY_FIELD))}`);
    });
    assert.equal(await fieldText(browser, BODY_FIELD), '{"user":"<u>"}');
    const names = (await browser.execute(`return [...document.querySelectorAll('[data-testid="direct-variable"] .direct-view__var-name')].map((n) => n.value);`)) as string[];
    assert.equal(names.at(-1), 'u', JSON.stringify(names));
  });
});

const FRONTS = [
  {
    name: 'Basic credentials',
    variables: ['ZT_BASIC_URL', 'ZT_BASIC_USER', 'ZT_BASIC_PASS'] as const,
    fill: async (browser: Browser) => {
      await browser.$('[data-testid="auth-username"]').setValue(env.ZT_BASIC_USER!);
      await browser.$('[data-testid="auth-password"]').setValue(env.ZT_BASIC_PASS!);
    },
  },
  {
    name: 'an API key',
    variables: ['ZT_APIKEY_URL', 'ZT_APIKEY_ID', 'ZT_APIKEY_SECRET'] as const,
    fill: async (browser: Browser) => {
      await browser.$('[data-testid="auth-type"]').selectByAttribute('value', 'apiKey');
      await browser.$('[data-testid="auth-api-key-id"]').setValue(env.ZT_APIKEY_ID!);
      await browser.$('[data-testid="auth-api-key"]').setValue(env.ZT_APIKEY_SECRET!);
    },
  },
];

for (const front of FRONTS) {
  describe(`direct query through the front with ${front.name}`, { skip: needClusters(...front.variables) }, () => {
    const app = appPerSuite({ window: [1400, 1000] });

    test('runs a search; the copied command, which carries no credentials, is refused there', async () => {
      const { browser } = app();
      const url = env[front.variables[0]]!;
      await enterHost(browser, url, /^Authentication failed/);
      await browser.$('.app-layout__main').click();
      await browser.$('[data-testid="auth-toggle"]').click();
      await front.fill(browser);
      await browser.keys('Enter');
      await waitForConnection(browser, url);
      await openDirect(browser);
      await composeRequest(browser, 'POST', 'products/_search', '{"size":1}');
      const outcome = await execRequest(browser);
      assert.equal(outcome.succeeded, true, JSON.stringify(outcome));
      assert.equal(outcome.title, 'Results: 60');
      assert.equal(runCommandInShell(await previewCommand(browser)).status, '401');
    });
  });
}
