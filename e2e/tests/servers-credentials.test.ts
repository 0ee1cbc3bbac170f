// Credentials and the host they belong to, on the person's path: hosts typed into the bar and
// sent with Enter or Connect, credentials typed into the panel, restarts. The fronts of the test
// clusters check Basic and API-key credentials; a loopback peer records the Authorization
// header it is sent, so that a test can show that no other host's secret reaches it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import type http from 'node:http';
import { Key } from 'webdriverio';
import {
  appPerSuite,
  barState,
  hostValue,
  needClusters,
  openTab,
  startHttpServer,
  waitFor,
  waitForStatus,
  type Browser,
  type TestServer,
} from '../lib/index.js';

const env = process.env;
const HOST = '[data-testid="host-input"]';
const CONNECTED = /^Version: (OpenSearch|Elasticsearch) \d/;
const AUTH_FAILED = /^Authentication failed: open the lock to enter credentials/;

/**
 * Replaces a field's text with the keyboard: a click on it, all selected, erased, then the text
 * typed as key presses (WebDriver's element send keys; its bare key actions merge a doubled letter).
 */
async function typeKeys(browser: Browser, selector: string, text: string): Promise<void> {
  const field = browser.$(selector);
  await field.click();
  await browser.keys([Key.Ctrl, 'a']);
  await browser.keys(Key.Backspace);
  await field.addValue(text);
}

/** Puts the text into the host field with the keyboard. */
async function typeHost(browser: Browser, text: string): Promise<void> {
  await typeKeys(browser, HOST, text);
  await waitFor(`the host field to read ${text}`, async () => (await hostValue(browser)) === text, 5000).catch(async (e: Error) => {
    throw new Error(`${e.message}; it reads ${JSON.stringify(await hostValue(browser))}`);
  });
}

/** Types a host and presses Enter, then waits for the attempt's outcome. */
async function enterTyped(browser: Browser, text: string, outcome: RegExp, timeoutMs?: number): Promise<string> {
  const before = (await barState(browser)).text;
  await typeHost(browser, text);
  await browser.keys(Key.Enter);
  return waitForStatus(browser, outcome, outcome.test(before) ? before : undefined, timeoutMs);
}

/** Types into a field of the authentication panel. */
function typeIntoField(browser: Browser, testId: string, text: string): Promise<void> {
  return typeKeys(browser, `[data-testid="${testId}"]`, text);
}

async function openLock(browser: Browser): Promise<void> {
  if (!(await browser.$('[data-testid="auth-panel"]').isExisting())) await browser.$('[data-testid="auth-toggle"]').click();
  await browser.$('[data-testid="auth-panel"]').waitForExist({ timeout: 5000 });
}

/** Refused at first, then credentials typed into the panel and saved for the host in the bar. */
async function saveCredentialsFor(browser: Browser, url: string, kind: 'basic' | 'apiKey'): Promise<void> {
  await enterTyped(browser, url, AUTH_FAILED);
  await openLock(browser);
  if (kind === 'apiKey') {
    await browser.$('[data-testid="auth-type"]').selectByAttribute('value', 'apiKey');
    await typeIntoField(browser, 'auth-api-key-id', env.ZT_APIKEY_ID!);
    await typeIntoField(browser, 'auth-api-key', env.ZT_APIKEY_SECRET!);
  } else {
    await typeIntoField(browser, 'auth-username', env.ZT_BASIC_USER!);
    await typeIntoField(browser, 'auth-password', env.ZT_BASIC_PASS!);
  }
  const before = (await barState(browser)).text;
  await browser.$('[data-testid="auth-save"]').click();
  await waitForStatus(browser, CONNECTED, before);
}

interface Seen {
  path: string;
  authorization: string | null;
}

/** A peer that answers like a small cluster and records what it is sent. */
async function startRecorder(): Promise<{ server: TestServer; seen: Seen[] }> {
  const seen: Seen[] = [];
  const server = await startHttpServer((req: http.IncomingMessage, res: http.ServerResponse) => {
    seen.push({ path: req.url ?? '', authorization: req.headers.authorization ?? null });
    const body = req.url === '/' ? JSON.stringify({ cluster_name: 'recorder', version: { distribution: 'opensearch', number: '2.0.0' } }) : '{}';
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
    res.end(body);
  });
  return { server, seen };
}

const FRONTS = needClusters('ZT_OS_URL', 'ZT_BASIC_URL', 'ZT_APIKEY_URL', 'ZT_BASIC_USER', 'ZT_BASIC_PASS', 'ZT_APIKEY_ID', 'ZT_APIKEY_SECRET');

describe('saved credentials go only to their own host', { skip: FRONTS }, () => {
  const app = appPerSuite({ window: [1400, 900] });
  let recorder: Awaited<ReturnType<typeof startRecorder>>;
  before(async () => {
    recorder = await startRecorder();
  });
  after(async () => recorder?.server.close());

  /** Asserts the recorder was reached since the last check, and never with credentials. */
  function assertNoSecretReachedRecorder(how: string) {
    const seen = recorder.seen.splice(0);
    assert.ok(seen.some((s) => s.path === '/'), `${how}: the recorder was probed`);
    assert.deepEqual(seen.filter((s) => s.authorization !== null), [], `${how}: no credentials reached the recorder`);
  }

  test('Basic and API-key fronts each get their own credentials, the unauthenticated peer none, whichever way the host is chosen', async () => {
    const { browser } = app();
    await saveCredentialsFor(browser, env.ZT_BASIC_URL!, 'basic');
    await enterTyped(browser, recorder.server.url, CONNECTED);
    assertNoSecretReachedRecorder('Enter after the Basic front');

    await saveCredentialsFor(browser, env.ZT_APIKEY_URL!, 'apiKey');
    await enterTyped(browser, recorder.server.url, CONNECTED);
    assertNoSecretReachedRecorder('Enter after the API-key front');

    // Between the fronts (over the peer, whose version text differs from theirs, so that each
    // connect shows): each front is accepted with its own credentials, not the other's.
    for (const front of [env.ZT_BASIC_URL!, env.ZT_APIKEY_URL!, env.ZT_BASIC_URL!]) {
      await enterTyped(browser, front, CONNECTED);
      await enterTyped(browser, recorder.server.url, CONNECTED);
      assertNoSecretReachedRecorder(`Enter after ${front}`);
    }

    // From a front: the peer typed, the field left by a click elsewhere, then Connect.
    await enterTyped(browser, env.ZT_APIKEY_URL!, CONNECTED);
    await typeHost(browser, recorder.server.url);
    await browser.$('.app-layout__main').click();
    const before = (await barState(browser)).text;
    await browser.$('[data-testid="connect-button"]').click();
    await waitForStatus(browser, CONNECTED, before);
    assertNoSecretReachedRecorder('Connect after leaving the field');

    // The panel opened on the peer holds nothing of the fronts.
    await openLock(browser);
    assert.equal(await browser.$('[data-testid="auth-username"]').getValue(), '');
    assert.equal(await browser.$('[data-testid="auth-password"]').getValue(), '');

    await typeHost(browser, env.ZT_APIKEY_URL!);
    const beforeKey = (await barState(browser)).text;
    await browser.$('[data-testid="connect-button"]').click();
    await waitForStatus(browser, CONNECTED, beforeKey);
  });

  test('after a restart, the first Enter on a host with saved Basic credentials connects with them', async () => {
    const { browser } = app();
    // The peer is the last host, so the restart reconnects to it, and the front's version shows.
    await enterTyped(browser, recorder.server.url, CONNECTED);
    await app().restart();
    await waitForStatus(browser, /^Version: OpenSearch 2\.0\.0$/);
    await enterTyped(browser, env.ZT_BASIC_URL!, CONNECTED);
    await enterTyped(browser, recorder.server.url, CONNECTED);
    assertNoSecretReachedRecorder('the restore and Enter after the restart');
  });
});

describe('a user name and password written into the address', { skip: needClusters('ZT_BASIC_URL', 'ZT_BASIC_USER', 'ZT_BASIC_PASS') }, () => {
  const app = appPerSuite({ window: [1400, 900] });

  test('become the host’s saved credentials and are kept nowhere else', async () => {
    const { browser } = app();
    const front = new URL(env.ZT_BASIC_URL!);
    const typed = `http://${env.ZT_BASIC_USER}:${env.ZT_BASIC_PASS}@${front.host}`;
    await enterTyped(browser, typed, CONNECTED);
    const clean = `http://${front.host}`;
    assert.equal(await hostValue(browser), clean);
    const stored = String(await browser.execute('return JSON.stringify(Object.assign({}, localStorage));'));
    assert.ok(!stored.includes(env.ZT_BASIC_PASS!), 'no password in local storage');
    assert.ok(!stored.includes(`${env.ZT_BASIC_USER}:`), 'no user-info in local storage');
    assert.equal(JSON.parse(String(await browser.execute('return localStorage.getItem("last_host")'))), clean);
    await openLock(browser);
    assert.equal(await browser.$('[data-testid="auth-username"]').getValue(), env.ZT_BASIC_USER);

    await app().restart();
    await waitForStatus(browser, CONNECTED);
    assert.equal(await hostValue(browser), clean);
  });
});

describe('a failed connect says what to do', { skip: needClusters('ZT_OS_URL', 'ZT_BASIC_URL', 'ZT_TLS_URL') }, () => {
  const app = appPerSuite({ window: [1600, 900] });

  test('each failure names the next step before the transport’s own words', async () => {
    const { browser } = app();
    const cases: Array<[string, RegExp]> = [
      ['http://127.0.0.1:1', /^No server answers at this address: is the cluster running\? — .*(refused|connect)/i],
      ['http://no-such-cluster.invalid:9200', /^Server name not found: check the address — .*resolve/i],
      [env.ZT_TLS_URL!, /^Secure connection failed: check the server certificate — /],
      [env.ZT_BASIC_URL!, /^Authentication failed: open the lock to enter credentials — HTTP 401 Unauthorized$/],
    ];
    for (const [url, advice] of cases) {
      await enterTyped(browser, env.ZT_OS_URL!, CONNECTED);
      await enterTyped(browser, url, advice);
    }
    // After refused credentials the constructor points to the lock as well.
    await openTab(browser, 'constructor');
    await waitFor(
      'the constructor to point to the lock',
      async () => /open the lock in the bar above/.test(String(await browser.execute('return document.querySelector(".app-layout__main").textContent'))),
      5000,
    );
  });

  test('results of the previous host are gone after a connect fails', async () => {
    const { browser } = app();
    await enterTyped(browser, env.ZT_OS_URL!, CONNECTED);
    await openTab(browser, 'direct');
    await browser.$('[data-tab="editor"]').click();
    await typeKeys(browser, '[data-testid="direct-url"]', '_cluster/health');
    await browser.$('[data-testid="direct-exec"]').click();
    await browser.$('[data-testid="direct-response"]').waitForExist({ timeout: 15000 });
    await enterTyped(browser, 'http://127.0.0.1:1', /^No server answers/);
    assert.equal(await browser.$('[data-testid="direct-response"]').isExisting(), false, 'the reply of the previous host is not shown');
  });
});

describe('a server that accepts and never answers', { skip: needClusters('ZT_OS_URL') }, () => {
  const app = appPerSuite({ window: [1400, 900] });
  let silent: TestServer;
  before(async () => {
    silent = await startHttpServer(() => {});
  });
  after(async () => silent?.close());

  test('another host can be connected at once, and the attempt ends after 30 seconds', async () => {
    const { browser } = app();
    await typeHost(browser, silent.url);
    await browser.keys(Key.Enter);
    await waitFor('the attempt to run', async () => (await barState(browser)).busy, 5000);
    await enterTyped(browser, env.ZT_OS_URL!, CONNECTED, 10000);

    await typeHost(browser, silent.url);
    await browser.keys(Key.Enter);
    await waitFor('the attempt to run', async () => (await barState(browser)).busy, 5000);
    const started = Date.now();
    const text = await waitForStatus(browser, /^The server did not answer in time — No answer within 30 seconds$/, undefined, 45000);
    assert.ok(Date.now() - started > 25000, `${text} came after ${Date.now() - started} ms`);
    assert.equal((await barState(browser)).busy, false, 'Connect is usable again');
  });
});
