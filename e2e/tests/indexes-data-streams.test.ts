// A data stream's backing index in the Indexes view: hidden until hidden indexes are shown, then
// marked with the stream it belongs to. The stream is the test's own, made and removed straight on
// the cluster; the view is driven with the mouse and the keyboard only.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, testOnClusters, waitFor, type MatrixCluster } from '../lib/index.js';
import { click, typeInto, waitForText } from '../lib/pointer.js';
import { openView, useCluster } from './person-path-page.js';

const VIEW = '[data-testid="indexes-view"]';
const row = (name: string) => `[data-testid="index-row"][data-index="${name}"]`;

async function send(cluster: MatrixCluster, method: string, path: string, body?: unknown): Promise<{ status: number; body: unknown }> {
  const response = await fetch(`${cluster.url}/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
  const text = await response.text();
  return { status: response.status, body: text === '' ? null : JSON.parse(text) };
}

async function removeStream(cluster: MatrixCluster, name: string): Promise<void> {
  await send(cluster, 'DELETE', `_data_stream/${name}`);
  await send(cluster, 'DELETE', `_index_template/${name}`);
}

describe('data streams in the Indexes view', () => {
  const app = appPerSuite({ window: [1280, 1000] });

  testOnClusters(
    'all',
    'a backing index is shown with hidden indexes and marked with its stream',
    async (cluster) => {
      const { browser } = app();
      const stream = `tables-ds-${cluster.id}`;
      await removeStream(cluster, stream);
      try {
        const template = await send(cluster, 'PUT', `_index_template/${stream}`, {
          index_patterns: [stream],
          data_stream: {},
          priority: 500,
          template: { settings: { number_of_replicas: 0 } },
        });
        assert.equal(template.status, 200, JSON.stringify(template.body));
        const first = await send(cluster, 'POST', `${stream}/_doc`, { '@timestamp': '2026-01-01T00:00:00Z', t: 1 });
        assert.equal(first.status, 201, JSON.stringify(first.body));
        const described = (await send(cluster, 'GET', `_data_stream/${stream}`)).body as { data_streams: Array<{ indices: Array<{ index_name: string }> }> };
        const backing = described.data_streams[0].indices[0].index_name;

        await useCluster(browser, cluster);
        await openView(browser, 'indexes', VIEW);
        // The suite's one app keeps the toggle as the previous cluster's case left it.
        const showHidden = '[data-testid="index-show-hidden"]';
        if (await browser.$(showHidden).isSelected()) await click(browser, showHidden);
        await typeInto(browser, '[data-testid="index-filter"]', stream);
        // Backing indexes are hidden: the filter alone does not bring the row.
        await browser.$('[data-testid="indexes-empty"]').waitForDisplayed({ timeout: 20000 });
        assert.equal(await browser.$(row(backing)).isExisting(), false);

        await click(browser, showHidden);
        await browser.$(row(backing)).waitForDisplayed({ timeout: 20000 });
        const mark = browser.$(`${row(backing)} [data-testid="index-data-stream"]`);
        await waitForText(browser, `${row(backing)} [data-testid="index-data-stream"]`, /^data stream$/);
        assert.match(String(await mark.getAttribute('title')), new RegExp(stream));
      } finally {
        await removeStream(cluster, stream);
        await waitFor(`${stream} to be gone`, async () => (await send(cluster, 'GET', `_data_stream/${stream}`)).status === 404, 20000);
      }
    },
    { needs: ['data-streams'] },
  );
});
