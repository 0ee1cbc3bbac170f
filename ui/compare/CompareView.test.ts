import { describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import CompareView from './CompareView.vue';
import { comparePair, computeCompareView } from './jsonCompare';

// The real comparisons, counted.
vi.mock('./jsonCompare', async (importOriginal) => {
  const original = await importOriginal<typeof import('./jsonCompare')>();
  return { ...original, comparePair: vi.fn(original.comparePair), computeCompareView: vi.fn(original.computeCompareView) };
});

const slot = (id: string, data: unknown) => ({ id, host: 'h', alias: null, label: id, addedAt: 1, data });

async function mountView(stored?: unknown, confirmAnswer = true) {
  const storage = createMemoryStorage(stored === undefined ? {} : { vaq_json_compare: stored });
  const confirm = vi.fn(async () => confirmAnswer);
  const { wrapper } = mountWithApp(CompareView, { platform: createMemoryPlatformContext({ storage, platform: { confirm } }) });
  await flushPromises();
  return { wrapper: wrapper as VueWrapper, storage, confirm };
}

const status = (w: VueWrapper) => (w.find('.compare-view__status').exists() ? w.find('.compare-view__status').text() : null);
const panel = (w: VueWrapper, side: 'left' | 'right') => w.find(`.compare-view__panel[data-side="${side}"]`);

describe('CompareView', () => {
  it('asks for both documents and keeps the filter disabled, with its text, while a slot is empty', async () => {
    const { wrapper } = await mountView({ left: slot('a', { x: 1 }), right: null });
    expect(status(wrapper)).toBe('Set both A and B to compare.');
    const filter = wrapper.find('.compare-view__filter-input');
    expect(filter.attributes('disabled')).toBeDefined();
    expect(panel(wrapper, 'left').find('.json-tree').exists()).toBe(true);
    expect(panel(wrapper, 'left').find('[class*="json-compare"]').exists()).toBe(false);
    expect(panel(wrapper, 'right').find('textarea').exists()).toBe(true);
  });

  it('says "No differences" for documents equal up to member order, and shows them unmarked in full mode', async () => {
    const { wrapper } = await mountView({ left: slot('a', { a: 1, b: [1] }), right: slot('b', { b: [1], a: 1 }) });
    expect(status(wrapper)).toBe('No differences between these documents.');
    expect(panel(wrapper, 'left').find('.compare-view__blocked').text()).toBe('No differences between these documents.');
    await wrapper.find('[data-mode="full"]').trigger('click');
    expect(status(wrapper)).toBeNull();
    expect(panel(wrapper, 'right').findAll('.json-key').map((k) => k.text())).toEqual(['"b"', '"a"']);
    expect(wrapper.find('[class*="json-compare"]').exists()).toBe(false);
    // Any filter on identical documents in diff mode reports no matches, not no differences.
    await wrapper.find('[data-mode="diff"]').trigger('click');
    await wrapper.find('.compare-view__filter-input').setValue('a');
    expect(status(wrapper)).toBe('No paths match this filter.');
  });

  it('marks differing paths, restricts to them and filters them', async () => {
    const { wrapper } = await mountView({
      left: slot('a', { name: 'kitten', price: 1, same: 's', gone: true }),
      right: slot('b', { name: 'knitting', price: 2, same: 's' }),
    });
    expect(status(wrapper)).toBeNull();
    const left = panel(wrapper, 'left');
    expect(left.findAll('.json-key').map((k) => k.text())).toEqual(['"name"', '"price"', '"gone"']);
    expect(left.find('.json-compare-only-a').text()).toContain('gone');
    expect(left.find('.json-string-diff').text()).toBe('e');
    expect(panel(wrapper, 'right').findAll('.json-string-diff').map((e) => e.text())).toEqual(['n', 'i', 'g']);
    await wrapper.find('.compare-view__filter-input').setValue('PRICE, nothing');
    expect(panel(wrapper, 'right').findAll('.json-key').map((k) => k.text())).toEqual(['"price"']);
    await wrapper.find('.compare-view__filter-input').setValue('zzz');
    expect(status(wrapper)).toBe('No paths match this filter.');
  });

  it.each([
    ['only blanks', '   ', 'Paste JSON first'],
    ['an unquoted member name', '{a:1}', 'Invalid JSON'],
  ])('rejects a paste of %s', async (_n, text, error) => {
    const { wrapper, storage } = await mountView();
    await panel(wrapper, 'left').find('textarea').setValue(text);
    await panel(wrapper, 'left').find('.compare-view__set').trigger('click');
    await flushPromises();
    expect(panel(wrapper, 'left').find('.compare-view__error').text()).toBe(error);
    expect(storage.texts.has('vaq_json_compare')).toBe(false);
  });

  it('fills a slot from pasted JSON of any kind and clears the side again', async () => {
    const { wrapper, storage } = await mountView();
    await panel(wrapper, 'right').find('textarea').setValue('"[1,2]"');
    await panel(wrapper, 'right').find('.compare-view__set').trigger('click');
    await flushPromises();
    // A top-level JSON text is handed to the tree as text, which reads it as JSON.
    expect(panel(wrapper, 'right').findAll('.json-array .json-value').map((e) => e.text())).toEqual(['1', '2']);
    await panel(wrapper, 'left').find('textarea').setValue(' 42 ');
    await panel(wrapper, 'left').find('.compare-view__set').trigger('click');
    await flushPromises();
    expect(panel(wrapper, 'left').find('.compare-view__label').text()).toBe('(no _id)');
    expect(panel(wrapper, 'left').find('.json-value').text()).toBe('42');
    await panel(wrapper, 'left').find('.compare-view__clear').trigger('click');
    await flushPromises();
    expect(panel(wrapper, 'left').find('textarea').element.value).toBe('');
    expect(((await storage.get('vaq_json_compare')) as { left: unknown }).left).toBeNull();
  });

  it('clears both slots only after confirmation', async () => {
    const pair = { left: slot('a', 1), right: slot('b', 2) };
    const declined = await mountView(pair, false);
    await declined.wrapper.find('.compare-view__clear-all').trigger('click');
    await flushPromises();
    expect(declined.wrapper.findAll('textarea')).toHaveLength(0);

    const accepted = await mountView(pair, true);
    await accepted.wrapper.find('.compare-view__clear-all').trigger('click');
    await flushPromises();
    expect(accepted.wrapper.findAll('textarea')).toHaveLength(2);
    expect(accepted.wrapper.find('.compare-view__clear-all').exists()).toBe(false);
  });

  it('reads a corrupt stored value as two empty slots', async () => {
    const { wrapper } = await mountView({ left: 'junk', right: { id: '' } });
    expect(wrapper.findAll('textarea')).toHaveLength(2);
    expect(status(wrapper)).toBe('Set both A and B to compare.');
  });

  it('compares a pair once: typing in the filter and switching the mode only filter', async () => {
    const { wrapper } = await mountView({ left: slot('a', { a: 1, b: 'x' }), right: slot('b', { a: 2, b: 'x' }) });
    vi.mocked(comparePair).mockClear();
    vi.mocked(computeCompareView).mockClear();
    const filter = wrapper.find('.compare-view__filter-input');
    for (const text of ['a', 'b', 'x', '']) await filter.setValue(text);
    await wrapper.find('[data-mode="full"]').trigger('click');
    expect(panel(wrapper, 'left').findAll('.json-key').map((k) => k.text())).toEqual(['"a"', '"b"']);
    expect(comparePair).not.toHaveBeenCalled();
    expect(computeCompareView).not.toHaveBeenCalled();
  });

  it.each(['diff', 'full'] as const)('says "No paths match this filter." once for the view in mode %s', async (mode) => {
    const { wrapper } = await mountView({ left: slot('a', { a: 1 }), right: slot('b', { a: 2 }) });
    await wrapper.find(`[data-mode="${mode}"]`).trigger('click');
    await wrapper.find('.compare-view__filter-input').setValue('zzz');
    expect(wrapper.text().split('No paths match this filter.')).toHaveLength(2);
    expect(wrapper.find('.json-tree-viewer').exists()).toBe(false);
    // The legend stays while typing; it goes where no colour is shown.
    expect(wrapper.findAll('.compare-view__legend-entry').map((e) => e.text())).toEqual(['only in A', 'only in B', 'changed']);
    await wrapper.find('.compare-view__filter-input').setValue('');
    await wrapper.find('[data-mode="diff"]').trigger('click');
    expect(wrapper.find('.json-tree-viewer').exists()).toBe(true);
  });

  it('shows the legend only beside marked documents', async () => {
    const equal = await mountView({ left: slot('a', { a: 1 }), right: slot('b', { a: 1 }) });
    expect(equal.wrapper.find('.compare-view__legend').exists()).toBe(false);
    const oneSide = await mountView({ left: slot('a', { a: 1 }), right: null });
    expect(oneSide.wrapper.find('.compare-view__legend').exists()).toBe(false);
  });

  it('steps through the differences in full mode, in both panels, and starts again when the filter changes', async () => {
    const { wrapper } = await mountView({
      left: slot('a', { id: 1, name: 'red', gone: { deep: true }, same: 0 }),
      right: slot('b', { id: 1, added: [1], name: 'blue', same: 0 }),
    });
    expect(wrapper.find('.compare-view__steps').exists()).toBe(false);
    await wrapper.find('[data-mode="full"]').trigger('click');
    const current = (side: 'left' | 'right') =>
      panel(wrapper, side)
        .findAll('.json-current-difference')
        .map((e) => e.attributes('data-path'));
    const position = () => wrapper.find('.compare-view__step-position');
    const step = async (which: 'next' | 'previous') => wrapper.find(`[data-step="${which}"]`).trigger('click');
    expect(position().text()).toBe('');

    // Reading order: A's order, with B's addition after the path it follows in B.
    const visited: [(string | undefined)[], (string | undefined)[], string][] = [];
    for (let i = 0; i < 4; i++) {
      await step('next');
      visited.push([current('left'), current('right'), position().text()]);
    }
    expect(visited).toEqual([
      [[], ['added.0'], 'Difference 1 of 3'],
      [['name'], ['name'], 'Difference 2 of 3'],
      [['gone.deep'], [], 'Difference 3 of 3'],
      [[], ['added.0'], 'Difference 1 of 3'],
    ]);
    await step('previous');
    expect([current('left'), position().text()]).toEqual([['gone.deep'], 'Difference 3 of 3']);

    await wrapper.find('.compare-view__filter-input').setValue('name');
    expect(position().text()).toBe('');
    await step('previous');
    expect([current('right'), position().text()]).toEqual([['name'], 'Difference 1 of 1']);

    await wrapper.find('.compare-view__filter-input').setValue('same');
    expect(wrapper.find('[data-step="next"]').attributes('disabled')).toBeDefined();
  });
});
