// More of the request editor by keyboard and pointer, against real clusters: data stream names
// offered in the path, this host's history walked with Ctrl+Up/Down, the body formatted with
// Ctrl+Shift+F without losing digits or repeated keys, the reply copied, a curl command for another
// host pasted, and find/replace in the body.
import { after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, sleep, testOnClusters, waitFor, type Browser, type MatrixCluster } from '../lib/index.js';
import { chord, click, eraseFocused, Key, press, type, typeInto } from '../lib/pointer.js';
import { readableText, useCluster } from './person-path-page.js';
import { BODY, METHOD, OPTIONS, RESPONSE, URL_FIELD, openEditor } from './editor-page.js';

const SEARCH_PANEL = '.code-editor--body .cm-search';

const STREAM = 'editor-ds-logs';
const STREAM_TEMPLATE = 'editor-ds-template';

async function fieldShows(browser: Browser, selector: string, text: string): Promise<void> {
  await waitFor(`${selector} to read ${JSON.stringify(text)}`, async () => (await browser.$(selector).getValue()) === text, 5000).catch(async (e) => {
    throw new Error(`${(e as Error).message}; it reads ${JSON.stringify(await browser.$(selector).getValue())}`);
  });
}

async function responseShows(browser: Browser, what: string, pattern: RegExp): Promise<string> {
  let shown = '';
  return waitFor(
    what,
    async () => {
      shown = await readableText(browser, RESPONSE);
      return pattern.test(shown) ? shown : undefined;
    },
    20000,
  ).catch((e) => {
    throw new Error(`${(e as Error).message}; the response area shows ${JSON.stringify(shown.slice(0, 600))}`);
  });
}

/** Types a GET path into the URL field (the method chosen with the keyboard) and runs it with Ctrl+Enter. */
async function runGet(browser: Browser, path: string, answer: RegExp): Promise<void> {
  // A body left from before would be checked as JSON even for a GET.
  await click(browser, BODY);
  await eraseFocused(browser);
  await typeInto(browser, URL_FIELD, path);
  await press(browser, Key.Escape);
  await chord(browser, Key.Shift, Key.Tab);
  await type(browser, 'g');
  await waitFor('the method GET', async () => (await browser.$(METHOD).getValue()) === 'GET', 5000);
  await click(browser, URL_FIELD);
  await chord(browser, Key.Control, Key.Enter);
  await responseShows(browser, `the answer to ${path}`, answer);
}

/** Puts a text on the clipboard the way a person does: typed into the body, selected and cut. */
async function cutFromBody(browser: Browser, text: string): Promise<void> {
  await typeInto(browser, BODY, text);
  await press(browser, Key.Escape);
  await chord(browser, Key.Control, 'a');
  await chord(browser, Key.Control, 'x');
  await fieldShows(browser, BODY, '');
}

async function cluster(c: MatrixCluster, method: string, path: string, body?: unknown): Promise<Response> {
  return fetch(`${c.url}/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
}

describe('the request editor: streams, history, formatting, copy, paste, find', () => {
  const app = appPerSuite({ window: [1280, 900] });
  const withStreams: MatrixCluster[] = [];

  after(async () => {
    for (const c of withStreams) {
      await cluster(c, 'DELETE', `_data_stream/${STREAM}`).catch(() => undefined);
      await cluster(c, 'DELETE', `_index_template/${STREAM_TEMPLATE}`).catch(() => undefined);
    }
  });

  // First in the suite: the path reads the names of a cluster's data streams when it is first focused.
  testOnClusters(
    'all',
    'the path offers the names of data streams',
    async (c) => {
      withStreams.push(c);
      const template = await cluster(c, 'PUT', `_index_template/${STREAM_TEMPLATE}`, { index_patterns: ['editor-ds-*'], data_stream: {}, priority: 500 });
      assert.ok(template.ok, `index template: HTTP ${template.status} ${await template.text()}`);
      const stream = await cluster(c, 'PUT', `_data_stream/${STREAM}`);
      assert.ok(stream.ok, `data stream: HTTP ${stream.status} ${await stream.text()}`);

      const { browser } = app();
      await useCluster(browser, c);
      await openEditor(browser);
      await click(browser, URL_FIELD);
      await eraseFocused(browser);
      // The names are read when the field takes the focus; a person's pause before typing lets them come.
      await sleep(500);
      await type(browser, 'editor-d');
      await waitFor(`${STREAM} offered`, async () => {
        const labels = (await browser.execute(
          `return [...document.querySelectorAll(arguments[0])].map((o) => o.querySelector('.cm-completionLabel')?.textContent ?? '');`,
          OPTIONS,
        )) as string[];
        return labels.includes(STREAM);
      }, 10000);
      await press(browser, Key.Escape);
    },
    { needs: ['data-streams'] },
  );

  testOnClusters('perProduct', 'Ctrl+Up and Ctrl+Down walk this host\'s history, and the draft comes back', async (c) => {
    const { browser } = app();
    await useCluster(browser, c);
    await openEditor(browser);
    await runGet(browser, '_cat/indices/products?h=index', /products/);
    await runGet(browser, '_cat/count/products?h=count', /^\s*\d+\s*$/m);
    await typeInto(browser, URL_FIELD, '_cat/health?h=status');
    await press(browser, Key.Escape);

    const steps: [string, string][] = [
      [Key.ArrowUp, '_cat/count/products?h=count'],
      [Key.ArrowUp, '_cat/indices/products?h=index'],
      [Key.ArrowDown, '_cat/count/products?h=count'],
      [Key.ArrowDown, '_cat/health?h=status'],
    ];
    for (const [key, shown] of steps) {
      await chord(browser, Key.Control, key);
      await fieldShows(browser, URL_FIELD, shown);
    }
  });

  testOnClusters('perProduct', 'Ctrl+Shift+F formats the body without losing digits or a repeated key', async (c) => {
    const { browser } = app();
    await useCluster(browser, c);
    await openEditor(browser);
    await typeInto(browser, BODY, '{"a":9007199254740993,"a":[1.50,2]}');
    await press(browser, Key.Escape);
    await browser.action('key').down(Key.Control).down(Key.Shift).down('f').up('f').up(Key.Shift).up(Key.Control).perform();
    await fieldShows(browser, BODY, '{\n  "a": 9007199254740993,\n  "a": [\n    1.50,\n    2\n  ]\n}');
  });

  testOnClusters('perProduct', 'Copy response puts the reply on the clipboard', async (c) => {
    const { browser } = app();
    await useCluster(browser, c);
    await openEditor(browser);
    await runGet(browser, '_cat/indices/products?h=index,status', /products\s+open/);
    const expected = await (await cluster(c, 'GET', '_cat/indices/products?h=index,status')).text();
    await click(browser, '[data-testid="direct-response-copy"]');
    await waitFor('the button to say it copied', async () => (await readableText(browser, '[data-testid="direct-response-copy"]')) === 'Copied', 5000);
    // What was copied, pasted where the person can read it.
    await click(browser, BODY);
    await eraseFocused(browser);
    await chord(browser, Key.Control, 'v');
    await fieldShows(browser, BODY, expected);
  });

  testOnClusters('perProduct', 'a curl command for another host pasted into the path says the host was dropped', async (c) => {
    const { browser } = app();
    await useCluster(browser, c);
    await openEditor(browser);
    await cutFromBody(browser, "curl -XGET 'http://elsewhere.example:9200/products/_count?pretty'");
    await click(browser, URL_FIELD);
    await eraseFocused(browser);
    await chord(browser, Key.Control, 'v');
    await fieldShows(browser, URL_FIELD, 'products/_count?pretty');
    assert.equal(await browser.$(METHOD).getValue(), 'GET');
    assert.match(await readableText(browser, '[data-testid="direct-paste-note"]'), /elsewhere\.example:9200/);

    await chord(browser, Key.Control, Key.Enter);
    await responseShows(browser, 'the count from the connected cluster', /"count": \d+/);
    // The note belongs to that paste: the run clears it.
    assert.equal(await readableText(browser, '[data-testid="direct-paste-note"]'), '');
  });

  testOnClusters('perProduct', 'Ctrl+F in the body finds and replaces', async (c) => {
    const { browser } = app();
    await useCluster(browser, c);
    await openEditor(browser);
    await typeInto(browser, BODY, '{"query": {"match_all": {}}, "size": 1}');
    await press(browser, Key.Escape);
    await chord(browser, Key.Control, 'f');
    await browser.$(SEARCH_PANEL).waitForDisplayed({ timeout: 5000 });
    // The search field has the keyboard: the word is typed straight in.
    await chord(browser, Key.Control, 'a');
    await type(browser, 'match_all');
    await click(browser, `${SEARCH_PANEL} input[name="replace"]`);
    await chord(browser, Key.Control, 'a');
    await type(browser, 'match_none');
    await sleep(100);
    await click(browser, `${SEARCH_PANEL} button[name="replaceAll"]`);
    await waitFor('the body to hold the replacement', async () => {
      const body = await browser.$(BODY).getValue();
      return body.includes('"match_none"') && !body.includes('match_all');
    }, 5000).catch(async (e) => {
      throw new Error(`${(e as Error).message}; it reads ${JSON.stringify(await browser.$(BODY).getValue())}`);
    });
  });
});
