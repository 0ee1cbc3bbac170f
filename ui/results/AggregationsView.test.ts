import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import type { SaveTextFileOptions } from '../platform/types';
import { mountWithApp } from '../test/mountWithApp';
import ResultsViewer from './ResultsViewer.vue';

const hits = [{ _id: '1', _score: 1, _source: { name: 'Ann' } }];
const aggregations = {
  genre: { buckets: [
    { key: 'rock', doc_count: 3, avg_price: { value: 12.5 } },
    { key: '=HYPERLINK("x")', doc_count: 10, avg_price: { value: 2 } },
    { key: 'jazz', doc_count: 1, avg_price: { value: null } },
  ] },
  max_price: { value: 40 },
};

async function mountViewer(props: Record<string, unknown>, stored: Record<string, unknown> = {}) {
  const saveTextFile = vi.fn(async (_o: SaveTextFileOptions) => true);
  const { wrapper } = mountWithApp(ResultsViewer, {
    platform: createMemoryPlatformContext({ storage: createMemoryStorage(stored), platform: { saveTextFile } }),
    props: { time: '3 ms', ...props },
  });
  await flushPromises();
  return { wrapper: wrapper as VueWrapper, saveTextFile };
}

const activeView = (w: VueWrapper) => w.find('.results-viewer__view.is-active').attributes('data-view');
const tableCells = (w: VueWrapper, name: string) =>
  w.find(`[data-testid="agg-table"][data-agg="${name}"]`).findAll('tbody tr[data-row]').map((r) => r.findAll('td').map((c) => c.text()));

// Wide enough for the view buttons rather than the narrow chooser.
beforeEach(() =>
  (window as unknown as { happyDOM: { setViewport(v: { width: number; height: number }): void } }).happyDOM.setViewport({
    width: 1400,
    height: 900,
  }),
);
afterEach(() => vi.useRealTimers());

describe('ResultsViewer: the Aggregations view', () => {
  it.each([
    ['aggregations and no hits open on it, over a stored table', { hits: [], fullData: { hits: { hits: [] }, aggregations } }, 'table', 'aggregations'],
    ['aggregations of a reply without a hit list (direct query)', { fullData: { aggregations } }, 'hits', 'aggregations'],
    ['a stored full response is kept', { hits: [], fullData: { aggregations } }, 'full', 'full'],
    ['with hits, the stored view is kept', { hits, fullData: { aggregations } }, 'hits', 'hits'],
    ['with hits, a stored aggregations view is kept', { hits, fullData: { aggregations } }, 'aggregations', 'aggregations'],
  ])('%s', async (_n, props, stored, expected) => {
    const { wrapper } = await mountViewer(props, { results_view: stored });
    expect(activeView(wrapper)).toBe(expected);
    expect(wrapper.find('[data-testid="agg-table"]').exists()).toBe(expected === 'aggregations');
    expect(wrapper.find('.results-viewer__full').exists()).toBe(expected === 'full');
  });

  it('has no Aggregations button when the reply has none', async () => {
    const { wrapper } = await mountViewer({ hits, fullData: { aggregations: {} } });
    expect(wrapper.find('[data-view="aggregations"]').exists()).toBe(false);
  });

  it('shows each aggregation as a table named by data-agg, with a chart of the bucket counts', async () => {
    const { wrapper } = await mountViewer({ hits: [], fullData: { aggregations } });
    expect(wrapper.find('[data-view="aggregations"]').text()).toBe('Aggregations');
    expect(wrapper.findAll('[data-testid="agg-table"]').map((t) => t.attributes('data-agg'))).toEqual(['genre', 'max_price']);
    expect(wrapper.find('[data-agg="genre"] thead').text()).toContain('doc_count');
    expect(tableCells(wrapper, 'genre')).toEqual([['rock', '3', '12.5'], ['=HYPERLINK("x")', '10', '2'], ['jazz', '1', '']]);
    expect(tableCells(wrapper, 'max_price')).toEqual([['max_price', '40']]);
    expect(wrapper.findAll('.agg-chart__count').map((c) => c.text())).toEqual(['3', '10', '1']);
  });

  it('sorts on screen by a header click, says so, and reverses on a second click', async () => {
    const { wrapper } = await mountViewer({ hits: [], fullData: { aggregations } });
    const header = () => wrapper.find('[data-agg="genre"]').findAll('thead button');
    expect(wrapper.find('.agg-table__sorted').exists()).toBe(false);
    await header()[1].trigger('click');
    expect(tableCells(wrapper, 'genre').map((r) => r[1])).toEqual(['1', '3', '10']);
    expect(wrapper.find('.agg-table__sorted').text()).toBe('Sorted on screen by doc_count');
    await header()[1].trigger('click');
    expect(tableCells(wrapper, 'genre').map((r) => r[1])).toEqual(['10', '3', '1']);
    await header()[2].trigger('click');
    expect(tableCells(wrapper, 'genre').map((r) => r[2])).toEqual(['2', '12.5', '']);
  });

  it('downloads a table as CSV with formula cells made text', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2024-05-01T13:45:12Z'));
    const { wrapper, saveTextFile } = await mountViewer({ hits: [], fullData: { aggregations } });
    await wrapper.find('[data-agg="genre"]').element.closest('.agg-table')!.querySelector<HTMLButtonElement>('.agg-table__csv')!.click();
    await flushPromises();
    expect(saveTextFile).toHaveBeenCalledWith({
      contents: '\uFEFF"key","doc_count","avg_price"\n"rock","3","12.5"\n"\'=HYPERLINK(""x"")","10","2"\n"jazz","1",""',
      defaultFileName: 'elasticsearch-aggregation-2024-05-01-13-45-12.csv',
      mimeType: 'text/csv;charset=utf-8',
    });
  });

  it('draws only the rows near the view of ten thousand buckets', async () => {
    const buckets = Array.from({ length: 10_000 }, (_, i) => ({ key: `k${i}`, doc_count: i }));
    const { wrapper } = await mountViewer({ hits: [], fullData: { aggregations: { many: { buckets } } } });
    const drawn = wrapper.findAll('[data-agg="many"] tbody tr[data-row]');
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(200);
    expect(wrapper.findAll('.agg-chart__row')).toHaveLength(30);
    expect(wrapper.find('.agg-chart .agg-table__note').text()).toContain('30');
  });
});
