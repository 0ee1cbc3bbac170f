// Product and version detection from the server bar: every real test cluster, and root answers
// that no real cluster gives (unknown products, version texts that are not plain x.y.z, broken
// answers) from a loopback server.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import type http from 'node:http';
import {
  appPerSuite,
  enterHost,
  exactly,
  hostValue,
  reportedVersion,
  startHttpServer,
  testOnClusters,
  versionStatus,
  waitForStatus,
  type Browser,
  type TestServer,
} from '../lib/index.js';

async function statusClass(browser: Browser): Promise<string> {
  return String(await browser.$('[data-testid="connection-status"]').getAttribute('class'));
}

describe('product and version of the real clusters', () => {
  const app = appPerSuite({ window: [1200, 800] });

  testOnClusters('all', 'the bar shows the product and the version the cluster reports', async (cluster) => {
    const { browser } = app();
    const version = await reportedVersion(cluster.url);
    assert.match(version, new RegExp(`^${cluster.major}\\.`), 'the matrix names the major version this address runs');
    await enterHost(browser, cluster.url);
    const full = versionStatus(cluster.productName, version);
    await waitForStatus(browser, exactly(full));
    assert.match(await statusClass(browser), /server-bar__status--success/);

    // A narrow window shows the short form, with the full text as the tooltip.
    await browser.setWindowSize(900, 800);
    try {
      const short = `${cluster.product === 'opensearch' ? 'OS' : 'ES'} ${version}`;
      await waitForStatus(browser, exactly(short));
      assert.equal(await browser.$('[data-testid="connection-status"]').getAttribute('title'), full);
    } finally {
      await browser.setWindowSize(1200, 800);
    }
  });
});

interface RootCase {
  name: string;
  /** The answer to GET of the case's path: a JSON value, or a raw text with its content type. */
  root: unknown;
  raw?: { type: string; text: string };
  /** Exact status text. */
  status: string;
  ok: boolean;
}

const LONG_VERSION = `9.0.0-${'x'.repeat(5000)}`;
const NOT_A_CLUSTER = 'This address does not answer like Elasticsearch or OpenSearch: check the address and port — Invalid cluster response';

const ROOT_CASES: RootCase[] = [
  // Products the app does not know are taken for Elasticsearch.
  { name: 'unknown-distribution', root: { cluster_name: 'z', version: { distribution: 'zincsearch', number: '0.4.10' }, tagline: 'Zinc' }, status: 'Version: Elasticsearch 0.4.10', ok: true },
  { name: 'no-distribution-no-tagline', root: { version: { number: '1.0.0' } }, status: 'Version: Elasticsearch 1.0.0', ok: true },
  // OpenSearch that answers with an Elasticsearch-compatible version number is still OpenSearch.
  { name: 'opensearch-by-tagline', root: { version: { number: '7.10.2' }, tagline: 'The OpenSearch Project: https://opensearch.org/' }, status: 'Version: OpenSearch 7.10.2', ok: true },
  { name: 'distribution-letter-case', root: { version: { distribution: 'OpenSearch', number: '3.0.0' } }, status: 'Version: OpenSearch 3.0.0', ok: true },
  { name: 'distribution-wins-over-tagline', root: { version: { distribution: 'elasticsearch', number: '8.1.0' }, tagline: 'not OpenSearch' }, status: 'Version: Elasticsearch 8.1.0', ok: true },
  // Version texts that are not plain semantic versions are shown as received.
  { name: 'snapshot', root: { version: { number: '8.16.0-SNAPSHOT', build_snapshot: true }, tagline: 'You Know, for Search' }, status: 'Version: Elasticsearch 8.16.0-SNAPSHOT', ok: true },
  { name: 'distribution-suffix', root: { version: { distribution: 'opensearch', number: '2.13.0-amzn-1' } }, status: 'Version: OpenSearch 2.13.0-amzn-1', ok: true },
  { name: 'four-parts', root: { version: { distribution: 'opensearch', number: '2.19.0.0' } }, status: 'Version: OpenSearch 2.19.0.0', ok: true },
  { name: 'number-as-json-number', root: { version: { number: 7 } }, status: 'Version: Elasticsearch 7', ok: true },
  { name: 'markup-in-version', root: { version: { number: '<b>9</b><img src=x onerror="document.title=1">' } }, status: 'Version: Elasticsearch <b>9</b><img src=x onerror="document.title=1">', ok: true },
  { name: 'very-long-version', root: { version: { number: LONG_VERSION } }, status: `Version: Elasticsearch ${LONG_VERSION}`, ok: true },
  // Answers without a usable version fail the connection.
  { name: 'no-version', root: { name: 'n', cluster_name: 'c', tagline: 'You Know, for Search' }, status: NOT_A_CLUSTER, ok: false },
  { name: 'empty-number', root: { version: { distribution: 'opensearch', number: '' } }, status: NOT_A_CLUSTER, ok: false },
  { name: 'version-is-text', root: { version: '8.0.0' }, status: NOT_A_CLUSTER, ok: false },
  { name: 'number-null', root: { version: { number: null } }, status: NOT_A_CLUSTER, ok: false },
  { name: 'root-is-array', root: [{ version: { number: '1.0.0' } }], status: NOT_A_CLUSTER, ok: false },
  { name: 'not-json', root: null, raw: { type: 'text/html', text: '<html><body>It works!</body></html>' }, status: NOT_A_CLUSTER, ok: false },
];

describe('root answers no test cluster gives', () => {
  const app = appPerSuite({ window: [1200, 800] });
  let server: TestServer;
  const requests: string[] = [];

  before(async () => {
    server = await startHttpServer((req: http.IncomingMessage, res: http.ServerResponse) => {
      const url = req.url ?? '/';
      requests.push(`${req.method} ${url}`);
      const [, first = '', rest = ''] = /^\/([^/?]*)\/?(.*)$/.exec(url) ?? [];
      const send = (status: number, type: string, text: string) => {
        res.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(text) });
        res.end(text);
      };
      if (rest === '_alias') return send(200, 'application/json', '{}');
      if (rest !== '') return send(404, 'application/json', '{"error":"no such endpoint","status":404}');
      const resetMatch = /^reset-(\d+)$/.exec(first);
      if (resetMatch) return send(200, 'application/json', JSON.stringify({ version: { number: `reset-${resetMatch[1]}` } }));
      const found = ROOT_CASES.find((c) => c.name === first);
      if (!found) return send(404, 'application/json', '{"error":"unknown case","status":404}');
      if (found.raw) return send(200, found.raw.type, found.raw.text);
      return send(200, 'application/json', JSON.stringify(found.root));
    });
  });
  after(async () => {
    await server?.close();
  });

  test('each answer is shown as received or refused as invalid, and the next connect still works', async () => {
    const { browser } = app();
    for (const [i, c] of ROOT_CASES.entries()) {
      // A distinct known state first, so that the case's own outcome is what the bar shows.
      await enterHost(browser, `${server.url}/reset-${i}`);
      await waitForStatus(browser, exactly(`Version: Elasticsearch reset-${i}`));
      requests.length = 0;

      await enterHost(browser, `${server.url}/${c.name}`);
      const shown = await waitForStatus(browser, exactly(c.status)).catch((e: Error) => {
        throw new Error(`${c.name}: ${e.message}`);
      });
      assert.equal(shown, c.status, c.name);
      // The catalog request that follows the previous connect may arrive after this one starts.
      const probes = requests.filter((line) => !line.endsWith('/_alias'));
      assert.equal(probes[0], `GET /${c.name}`, `${c.name}: the probe is a GET of exactly the host`);
      assert.equal(await hostValue(browser), `${server.url}/${c.name}`, c.name);
      assert.match(await statusClass(browser), c.ok ? /server-bar__status--success/ : /server-bar__status--error/, c.name);
      // Markup in a version stays text.
      assert.equal(await browser.execute('return document.querySelectorAll(\'[data-testid="connection-status"] *\').length;'), 0, c.name);
    }
    assert.notEqual(await browser.getTitle(), '1', 'no markup from a cluster answer ran');
  });
});
