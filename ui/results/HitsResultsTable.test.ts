import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryPlatformContext } from '../platform/memoryPlatform';
import type { SaveTextFileOptions } from '../platform/types';
import { mountWithApp } from '../test/mountWithApp';
import HitsResultsTable from './HitsResultsTable.vue';

const hits = [
  { _id: '1', _score: 1.5, _source: { name: 'Ann', tags: ['a', 'b'], age: 30 } },
  { _score: 2, _source: { name: 'Bob\nJr', empty: {} } },
];

function setup(props: Record<string, unknown> = {}) {
  const saveTextFile = vi.fn(async (_o: SaveTextFileOptions) => true);
  const { wrapper } = mountWithApp(HitsResultsTable, {
    platform: createMemoryPlatformContext({ platform: { saveTextFile } }),
    props: { hits, ...props },
  });
  return { wrapper: wrapper as VueWrapper, saveTextFile };
}

const headers = (w: VueWrapper) => w.findAll('thead th').map((th) => th.text());

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('HitsResultsTable', () => {
  it('puts preferred columns first, drops unknown ones and shows {} for an empty object', async () => {
    const { wrapper } = setup({ preferredColumns: [' tags', 'missing', ''] });
    expect(headers(wrapper)).toEqual(['_id', '_score', 'tags', 'age', 'empty', 'name']);
    const second = wrapper.findAll('tbody tr')[1].findAll('td').map((td) => td.text());
    expect(second).toEqual(['', '2', '', '', '{}', 'Bob\nJr']);
    expect(wrapper.find('tbody td.hits-table__cell[title="a, b"]').exists()).toBe(true);
  });

  it('hides and shows columns through the picker, with the visible count', async () => {
    const { wrapper } = setup();
    await wrapper.find('.hits-table__columns').trigger('click');
    const boxes = wrapper.findAll('.hits-table__picker input');
    await boxes[0].trigger('change');
    expect(headers(wrapper)).toEqual(['_id', '_score', 'empty', 'name', 'tags']);
    expect(wrapper.find('.hits-table__count').text()).toBe('3/4');
    await wrapper.find('.hits-table__clear').trigger('click');
    expect(headers(wrapper)).toEqual(['_id', '_score']);
    expect(wrapper.find('.hits-table__clear').exists()).toBe(false);
    await wrapper.find('.hits-table__show-all').trigger('click');
    expect(headers(wrapper)).toHaveLength(6);
    expect(wrapper.find('.hits-table__show-all').exists()).toBe(false);
    // New hits with other columns reset the selection.
    await wrapper.find('.hits-table__clear').trigger('click');
    await wrapper.setProps({ hits: [{ _id: 'x', _source: { other: 1 } }] });
    expect(headers(wrapper)).toEqual(['_id', '_score', 'other']);
  });

  it('starts with every column and a closed picker when new hits with the same columns arrive', async () => {
    const { wrapper } = setup();
    await wrapper.find('.hits-table__columns').trigger('click');
    await wrapper.findAll('.hits-table__picker input')[0].trigger('change');
    await wrapper.setProps({ hits: hits.map((hit) => ({ ...hit })) });
    expect(headers(wrapper)).toHaveLength(6);
    expect(wrapper.find('.hits-table__picker').exists()).toBe(false);
  });

  it('downloads the visible columns as CSV with a byte order mark and a UTC file name', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(Date.UTC(2024, 4, 1, 13, 45, 12)));
    const { wrapper, saveTextFile } = setup();
    await wrapper.find('.hits-table__columns').trigger('click');
    await wrapper.findAll('.hits-table__picker input')[1].trigger('change'); // hide "empty"
    await wrapper.findAll('.hits-table__picker input')[3].trigger('change'); // hide "tags"
    await wrapper.find('.hits-table__csv').trigger('click');
    await flushPromises();
    expect(saveTextFile).toHaveBeenCalledWith({
      contents: '\uFEFF"_id","_score","age","name"\n"1","1.5","30","Ann"\n"","2","","Bob\nJr"',
      defaultFileName: 'elasticsearch-hits-2024-05-01-13-45-12.csv',
      mimeType: 'text/csv;charset=utf-8',
    });
  });

  it.each([
    ['grid', '| 1   | 1.5    | Ann    |'],
    ['documents', '1  _score 1.5'],
  ] as const)('copies the %s layout as text', async (layout, line) => {
    const writeText = vi.fn(async (_t: string) => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { wrapper } = setup({ layout, preferredColumns: ['name'] });
    await wrapper.find('.hits-table__columns').trigger('click');
    for (const name of ['age', 'empty', 'tags']) {
      const box = wrapper.findAll('.hits-table__pick').find((l) => l.text() === name)!.find('input');
      await box.trigger('change');
    }
    await wrapper.find('.hits-table__copy').trigger('click');
    await flushPromises();
    expect(writeText.mock.calls[0][0].split('\n')).toContain(line);
    expect(writeText.mock.calls[0][0]).toContain('Bob Jr');
    expect(wrapper.find('.hits-table__copy').text()).toBe('Copied');
  });

  it('titles document cards by id or position and notes when no column is selected', async () => {
    const { wrapper } = setup({ layout: 'documents' });
    expect(wrapper.findAll('.hits-docs__header').map((h) => h.text())).toEqual(['1_score 1.5', '#2_score 2']);
    await wrapper.find('.hits-table__clear').trigger('click');
    expect(wrapper.findAll('.hits-docs__empty').map((e) => e.text())).toEqual(['No columns selected', 'No columns selected']);
  });

  it('draws the rows of a long table near the view, keeps the column widths and exports every row', async () => {
    const many = Array.from({ length: 1000 }, (_, i) => ({ _id: `doc-${i}`, _source: { n: i, text: i === 700 ? 'the longest text' : 'x' } }));
    const { wrapper, saveTextFile } = setup({ hits: many });
    const drawnIds = () => wrapper.findAll('tbody tr[data-row]').map((tr) => tr.find('td').text());
    expect(drawnIds()[0]).toBe('doc-0');
    expect(drawnIds().length).toBeLessThan(100);
    expect(wrapper.findAll('.hits-table__sizer td').map((td) => td.text())).toEqual(['doc-100', '', '100', 'the longest text']);

    const box = wrapper.find('.hits-table__scroll').element as HTMLElement;
    box.scrollTop = 10 ** 6;
    await wrapper.find('.hits-table__scroll').trigger('scroll');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(drawnIds().at(-1)).toBe('doc-999');
    expect(drawnIds()).not.toContain('doc-0');

    await wrapper.find('.hits-table__csv').trigger('click');
    await flushPromises();
    expect(saveTextFile.mock.calls[0][0].contents.split('\n')).toHaveLength(1001);
  });
});

describe('HitsResultsTable header sort', () => {
  const people = [
    { _id: 'a', _score: 1, _source: { name: 'Cid', age: 9 } },
    { _id: 'b', _score: 3, _source: { name: 'ann', age: 30 } },
    { _id: 'c', _score: 2, _source: { name: 'Bob' } },
  ];
  const ids = (w: VueWrapper) => w.findAll('tbody tr[data-row] td:first-child').map((td) => td.text());
  const header = (w: VueWrapper, name: string) => w.find(`thead button[data-column="${name}"]`);

  it.each([
    ['a number column sorts as numbers, the blank cell last', 'age', ['a', 'b', 'c'], ['b', 'a', 'c']],
    ['a text column by locale, not by letter case', 'name', ['b', 'c', 'a'], ['a', 'c', 'b']],
    ['_score', '_score', ['a', 'c', 'b'], ['b', 'c', 'a']],
  ])('%s; a second click reverses', async (_n, column, ascending, descending) => {
    const { wrapper } = setup({ hits: people });
    expect(wrapper.find('.hits-table__sorted').exists()).toBe(false);
    await header(wrapper, column).trigger('click');
    expect(ids(wrapper)).toEqual(ascending);
    expect(wrapper.find('.hits-table__sorted').text()).toBe(`Sorted on screen by ${column}`);
    await header(wrapper, column).trigger('click');
    expect(ids(wrapper)).toEqual(descending);
  });

  it('offers to sort on the cluster only for a column the cluster can sort by, with the direction shown', async () => {
    const { wrapper } = setup({ hits: people, clusterSortable: (column: string) => column === 'age' });
    await header(wrapper, 'name').trigger('click');
    expect(wrapper.find('.hits-table__cluster-sort').exists()).toBe(false);
    await header(wrapper, 'age').trigger('click');
    await header(wrapper, 'age').trigger('click');
    await wrapper.find('.hits-table__cluster-sort').trigger('click');
    expect(wrapper.emitted('sortOnCluster')).toEqual([['age', 'desc']]);
  });

  it('shows new hits in their reply order again', async () => {
    const { wrapper } = setup({ hits: people });
    await header(wrapper, 'name').trigger('click');
    await wrapper.setProps({ hits: [...people].reverse() });
    expect(ids(wrapper)).toEqual(['c', 'b', 'a']);
    expect(wrapper.find('.hits-table__sorted').exists()).toBe(false);
  });
});
