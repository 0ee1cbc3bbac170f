import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import ResultsViewer from './ResultsViewer.vue';

const hits = [
  { _id: '1', _score: 1, _source: { name: 'Ann' } },
  { _id: '2', _score: 0.5, _source: { name: 'Bob' } },
];

function setWindowWidth(width: number) {
  (window as unknown as { happyDOM: { setViewport(v: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height: 900,
  });
}

beforeEach(() => setWindowWidth(1400));

async function mountViewer(props: Record<string, unknown>, stored: Record<string, unknown> = {}) {
  const storage = createMemoryStorage(stored);
  const { wrapper } = mountWithApp(ResultsViewer, {
    platform: createMemoryPlatformContext({ storage }),
    props: { time: '12 ms', ...props },
  });
  await flushPromises();
  return { wrapper: wrapper as VueWrapper, storage };
}

const viewButtons = (w: Awaited<ReturnType<typeof mountViewer>>['wrapper']) =>
  w.findAll('.results-viewer__view').map((b) => [b.attributes('data-view'), b.classes('is-active')]);

afterEach(() => vi.restoreAllMocks());

describe('ResultsViewer view choice', () => {
  it.each([
    ['hits with data offer every view; the stored table is shown', { hits, fullData: { hits } }, 'table',
      [['hits', false], ['table', true], ['documents', false], ['full', false]], '.hits-table__grid'],
    ['an empty hit list falls back from table to hits and says "No results"', { hits: [], fullData: {} }, 'table',
      [['hits', true], ['full', false]], '.results-viewer__empty'],
    ['no hit list shows the full response at once', { fullData: { acknowledged: true } }, 'table',
      [], '.results-viewer__full'],
    ['an unknown stored value counts as hits', { hits, fullData: {} }, 'bogus',
      [['hits', true], ['table', false], ['documents', false], ['full', false]], '.hits-grid'],
    ['the documents layout', { hits, fullData: {} }, 'documents',
      [['hits', false], ['table', false], ['documents', true], ['full', false]], '.hits-docs'],
  ])('%s', async (_n, props, stored, buttons, selector) => {
    const { wrapper } = await mountViewer(props, { results_view: stored });
    expect(viewButtons(wrapper)).toEqual(buttons);
    expect(wrapper.find(selector).exists()).toBe(true);
  });

  it('labels a reply without hits "Response" and a search "Results: {count}"', async () => {
    const plain = await mountViewer({ fullData: { ok: 1 }, total: 5 });
    expect(plain.wrapper.find('.results-viewer__title').text()).toBe('Response');
    const search = await mountViewer({ hits, total: 42, fullData: {} });
    expect(search.wrapper.find('.results-viewer__title').text()).toBe('Results: 42');
    expect(search.wrapper.find('.results-viewer__hint').exists()).toBe(true);
  });

  it('comes back to the stored table once a later reply has hits again', async () => {
    const { wrapper } = await mountViewer({ hits, fullData: {} }, { results_view: 'table' });
    await wrapper.setProps({ hits: undefined, fullData: { acknowledged: true } });
    expect(wrapper.find('.results-viewer__full').exists()).toBe(true);
    expect(wrapper.find('.hits-table').exists()).toBe(false);
    await wrapper.setProps({ hits, fullData: { hits } });
    expect(wrapper.find('.hits-table__grid').exists()).toBe(true);
  });

  it('stores the view the user picks', async () => {
    const { wrapper, storage } = await mountViewer({ hits, fullData: {} });
    await wrapper.find('[data-view="documents"]').trigger('click');
    await flushPromises();
    expect(await storage.get('results_view')).toBe('documents');
    expect(wrapper.find('.hits-docs').exists()).toBe(true);
  });

  it('replaces the view buttons by a chooser in a narrow window', async () => {
    setWindowWidth(1000);
    const { wrapper, storage } = await mountViewer({ hits, fullData: {} });
    expect(wrapper.find('.results-viewer__view').exists()).toBe(false);
    const chooser = wrapper.find('select.results-viewer__chooser');
    expect(chooser.findAll('option').map((o) => o.text())).toEqual(['hits', 'table', 'by documents', 'full response']);
    await chooser.setValue('full');
    await flushPromises();
    expect(await storage.get('results_view')).toBe('full');
    expect(wrapper.find('.results-viewer__full').exists()).toBe(true);
  });

  it('shows only the error text, without the header, when one is given', async () => {
    const { wrapper } = await mountViewer({ hits, fullData: {}, errorText: 'HTTP 500 <b>x</b>' });
    expect(wrapper.find('.results-viewer__header').exists()).toBe(false);
    expect(wrapper.find('.results-viewer__error').text()).toBe('HTTP 500 <b>x</b>');
    expect(wrapper.find('.results-viewer__error b').exists()).toBe(false);
    expect(wrapper.find('.hits-grid').exists()).toBe(false);
  });

  it('draws only the start of a very long error text and copies the whole of it', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const page = `HTTP 502\n<html>${'<p>Bad Gateway</p>'.repeat(10_000)}</html>`;
    const { wrapper } = await mountViewer({ errorText: page });
    expect(wrapper.find('.results-viewer__error').text()).toBe(page.slice(0, 100_000));
    expect(wrapper.find('.results-error__cut').text()).toContain('100000');
    await wrapper.find('.results-error__copy').trigger('click');
    await flushPromises();
    expect(writeText).toHaveBeenCalledWith(page);

    await wrapper.setProps({ errorText: 'HTTP 500' });
    expect(wrapper.find('.results-error__cut').exists()).toBe(false);
  });

  it('hides "No results" while busy and dims the content', async () => {
    const { wrapper } = await mountViewer({ hits: [], busy: true });
    expect(wrapper.find('.results-viewer__empty').exists()).toBe(false);
    expect(wrapper.find('.results-viewer__content').classes()).toContain('is-busy');
  });

  it('offers the column switcher and marks the active count', async () => {
    const setColumns = vi.fn();
    const { wrapper } = await mountViewer({
      hits,
      showColumnSwitcher: true,
      'onUpdate:columns': setColumns,
      columns: 2,
      allowedColumnOptions: [1, 2],
    });
    const buttons = wrapper.findAll('.results-viewer__columns button');
    expect(buttons.map((b) => [b.text(), b.classes('is-active')])).toEqual([['1', false], ['2', true]]);
    await buttons[0].trigger('click');
    expect(setColumns).toHaveBeenCalledWith(1);
  });
});

describe('ResultsViewer with hostile documents', () => {
  it('shows markup in keys, values and ids as text in every view', async () => {
    const evil = [
      {
        _id: '<img src=x onerror=alert(1)>',
        _source: { '<script>alert(2)</script>': '<img src=y onerror="alert(3)">', 'q"&': 'a & b "c"\u0007' },
      },
    ];
    const { wrapper } = await mountViewer({ hits: evil, fullData: { hits: { hits: evil } } });
    for (const view of ['hits', 'table', 'documents', 'full']) {
      await wrapper.find(`[data-view="${view}"]`).trigger('click');
      expect(wrapper.find('.results-viewer__content script').exists()).toBe(false);
      expect(wrapper.find('.results-viewer__content img').exists()).toBe(false);
      expect(wrapper.find('.results-viewer__content').text()).toContain('<script>alert(2)</script>');
    }
  });
});

describe('ResultsViewer with a reply that is not JSON', () => {
  const catIndices = 'green open notes  abc 1 0 3 0 9kb 9kb\nyellow open <b>logs</b> def 1 1 0 0 1kb 1kb\n';

  it('shows the text as lines, with no view buttons and nothing parsed', async () => {
    const { wrapper } = await mountViewer({ fullData: catIndices, replyText: catIndices }, { results_view: 'full' });
    expect(wrapper.find('.results-viewer__title').text()).toBe('Response');
    expect(viewButtons(wrapper)).toEqual([]);
    expect(wrapper.find('.json-tree-viewer').exists()).toBe(false);
    expect(wrapper.findAll('.reply-text__line').map((line) => line.text())).toEqual([
      'green open notes  abc 1 0 3 0 9kb 9kb',
      'yellow open <b>logs</b> def 1 1 0 0 1kb 1kb',
    ]);
    expect(wrapper.find('.reply-text b').exists()).toBe(false);
    expect(wrapper.find('.reply-text__note').exists()).toBe(false);
  });

  it('copies the whole text, also when the screen shows only part of it', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const text = Array.from({ length: 100_000 }, (_, i) => `index-${i} ${'x'.repeat(i === 7 ? 6000 : 10)}`).join('\n');
    const { wrapper } = await mountViewer({ replyText: text });
    const drawn = wrapper.findAll('.reply-text__line');
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(500);
    expect(drawn[7].text()).toMatch(/^index-7 x+…$/);
    expect(drawn[7].text()).toHaveLength(5001);
    expect(wrapper.find('.reply-text__note').text()).toContain('5000');
    await wrapper.find('.reply-text__copy').trigger('click');
    await flushPromises();
    expect(writeText).toHaveBeenCalledWith(text);
    expect(wrapper.find('.reply-text__copy').text()).toBe('Copied');
  });

  it('lets an error text win over the reply text', async () => {
    const { wrapper } = await mountViewer({ replyText: catIndices, errorText: 'HTTP 500' });
    expect(wrapper.find('.reply-text').exists()).toBe(false);
    expect(wrapper.find('.results-viewer__error').text()).toBe('HTTP 500');
  });
});
