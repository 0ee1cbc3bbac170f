// The cluster view as a person uses it, with the mouse and the keyboard only: the cluster's name,
// health and nodes, a node opened to its indexes, and monitoring started with a typed interval,
// its chart values coming in, then stopped.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { appPerSuite, reportedRoot, storedValue, testOnClusters, waitFor, type Browser } from '../lib/index.js';
import { click, Key, press, shownText, typeInto, waitForText } from '../lib/pointer.js';
import { elementShowing, openView, useCluster } from './person-path-page.js';

const VIEW = '[data-testid="cluster-view"]';

interface ChartShown {
  name: string;
  value: string;
  samples: number | null;
}

/** The charts of one node card as the screen shows them: name, value and the sample count under the chart. */
async function chartsOf(browser: Browser, nodeName: string): Promise<ChartShown[]> {
  return (await browser.execute(
    `const card = [...document.querySelectorAll('[data-testid="cluster-node"]')]
       .find((c) => c.querySelector('.cluster-node__name')?.innerText.trim() === arguments[0]);
     if (!card) return [];
     return [...card.querySelectorAll('.cluster-sparkline')].map((chart) => {
       const text = (sel) => chart.querySelector(sel)?.innerText.trim() ?? '';
       const samples = text('.cluster-sparkline__samples').match(/\\d+/);
       return { name: text('.cluster-sparkline__name'), value: text('.cluster-sparkline__value'), samples: samples ? Number(samples[0]) : null };
     });`,
    nodeName,
  )) as ChartShown[];
}

/** The cluster view on screen for this cluster, once it shows the cluster's name. */
async function showCluster(browser: Browser, clusterName: string): Promise<void> {
  await openView(browser, 'cluster', VIEW);
  await waitForText(browser, '[data-testid="cluster-name"]', new RegExp(`^${clusterName}$`), 30000);
}

describe("the person's path through the cluster view", () => {
  const app = appPerSuite({ window: [1280, 1000] });

  testOnClusters('all', 'the cluster view shows the name, the health and the node, which opens to its indexes', async (cluster) => {
    const { browser } = app();
    await useCluster(browser, cluster);
    const root = await reportedRoot(cluster.url);
    await showCluster(browser, root.clusterName);
    assert.match((await shownText(browser, '[data-testid="cluster-health"]')) ?? '', /^(Healthy|Warning|Critical)$/);
    const name = await elementShowing(browser, '[data-testid="cluster-node-toggle"] .cluster-node__name', root.nodeName);
    const expanded = await browser.execute(`return arguments[0].closest('button').getAttribute('aria-expanded');`, name);
    if (expanded !== 'true') await click(browser, name);
    await waitFor('the node to show products among its indexes', async () =>
      (await browser.execute(
        `return [...document.querySelectorAll('[data-testid="cluster-node"]')]
           .some((c) => c.querySelector('.cluster-node__name')?.innerText.trim() === arguments[0] && !!c.querySelector('[data-testid="cluster-index"][data-index="products"]'));`,
        root.nodeName,
      )) === true, 10000);
  });

  testOnClusters('perProduct', 'monitoring started with a typed interval brings new values into the charts until Stop', async (cluster) => {
    const { browser } = app();
    await useCluster(browser, cluster);
    const root = await reportedRoot(cluster.url);
    await showCluster(browser, root.clusterName);
    await waitForText(browser, '[data-testid="cluster-monitoring-status"]', /^Monitoring stopped$/);

    await typeInto(browser, '[data-testid="cluster-interval"]', '1');
    await press(browser, Key.Tab);
    // Leaving the field commits the interval: it is kept for this host.
    await waitFor('the interval kept', async () => (await storedValue(browser, `vaq_cluster_monitoring_${cluster.url}`)) === '1', 5000);
    await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    try {
      await waitForText(browser, '[data-testid="cluster-monitoring-status"]', /^Monitoring active$/, 5000);
      const sampled = (least: number) => async () => {
        const charts = await chartsOf(browser, root.nodeName);
        return charts.length > 0 && charts.every((c) => (c.samples ?? 0) >= least) ? charts : undefined;
      };
      const first = await waitFor('two samples in every chart', sampled(2), 30000).catch(async (e) => {
        throw new Error(`${(e as Error).message}; the charts show ${JSON.stringify(await chartsOf(browser, root.nodeName))}`);
      });
      for (const chart of first) assert.match(chart.value, /\d/, `${chart.name} shows a number`);
      const least = Math.min(...first.map((c) => c.samples ?? 0));
      await waitFor('more samples as the polls go on', sampled(least + 2), 30000);
    } finally {
      await click(browser, '[data-testid="cluster-monitoring-toggle"]');
    }
    await waitForText(browser, '[data-testid="cluster-monitoring-status"]', /^Monitoring stopped$/, 5000);
    assert.equal(await shownText(browser, '[data-testid="cluster-monitoring-toggle"]'), 'Start');
  });
});
