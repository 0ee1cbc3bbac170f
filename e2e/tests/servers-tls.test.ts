// Connecting from the server bar to a cluster behind TLS whose certificate is signed by a test CA:
// trusted only when a test build is told about that CA, refused with a readable status otherwise.
// The release build knows nothing of the test variable.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { APP_BINARY, REPO_ROOT, connect, launchApp, needClusters, type App } from '../lib/index.js';

const env = process.env;
const EXTRA_CA = 'ZENTAVO_TEST_EXTRA_CA_FILE';
const RELEASE_BINARY = path.join(REPO_ROOT, 'build', 'release', 'zentavo');

/** Connects to the TLS cluster; with `trusted`, the version must show, else a certificate error. */
async function checkTlsConnect(app: App, trusted: boolean): Promise<void> {
  const { browser } = app;
  await browser.setWindowSize(1200, 800);
  const state = await connect(browser, env.ZT_TLS_URL!);
  if (trusted) {
    assert.match(state.text, /^Version: OpenSearch \d+\.\d+/, app.log());
    assert.equal(state.failed, false);
    return;
  }
  assert.equal(state.failed, true, `not an error status: ${state.text}`);
  assert.match(state.text, /certificate/i);
  // The bar is not stuck: a cluster the system store can reach connects right after.
  const next = await connect(browser, new URL(env.ZT_OS_URL!).origin);
  assert.match(next.text, /^Version: OpenSearch /);
}

describe('a cluster behind TLS signed by a test CA', { skip: needClusters('ZT_TLS_URL', 'ZT_TLS_CA', 'ZT_OS_URL') }, () => {
  const cases = [
    { name: 'with the CA named in the test variable, connects and shows the version', trusted: true },
    { name: 'without it, shows a certificate error and the bar stays usable', trusted: false },
  ];
  for (const { name, trusted } of cases) {
    test(name, async () => {
      const app = await launchApp({ env: { [EXTRA_CA]: trusted ? env.ZT_TLS_CA : undefined } });
      try {
        await checkTlsConnect(app, trusted);
      } finally {
        await app.close();
      }
    });
  }
});

describe('the test CA variable', () => {
  // Started without a display, the app ends with status 101 and one line: the test build first
  // reads the variable (and refuses a file it cannot use), the release build never looks at it.
  const cases = [
    { build: 'test', binary: APP_BINARY, message: new RegExp(`${EXTRA_CA}: cannot read /nonexistent/ca\\.pem`), containsName: true },
    { build: 'release', binary: RELEASE_BINARY, message: /cannot open the display/, containsName: false },
  ];
  for (const { build, binary, message, containsName } of cases) {
    test(`${build} build`, { skip: fs.existsSync(binary) ? false : `${binary} is not built` }, () => {
      const started = spawnSync(binary, [], {
        env: { PATH: env.PATH, HOME: env.HOME, [EXTRA_CA]: '/nonexistent/ca.pem' },
        encoding: 'utf8',
        timeout: 30000,
      });
      assert.equal(started.status, 101, started.stderr);
      assert.match(started.stderr, message);
      if (!containsName) assert.doesNotMatch(started.stderr, new RegExp(EXTRA_CA));
      // Not even the name is compiled into the release build.
      assert.equal(fs.readFileSync(binary).includes(EXTRA_CA), containsName);
    });
  }
});
