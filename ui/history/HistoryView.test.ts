import { describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryPlatformContext, createMemoryStorage, type MemoryStorage } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useConfirmDialogStore } from '../shell/useConfirmDialogStore';
import HistoryView from './HistoryView.vue';

const direct = (url: string, extra: Record<string, unknown> = {}) => ({
  type: 'direct',
  direct_query_type: 'GET',
  direct_index: '',
  direct_url: url,
  direct_query: '',
  direct_query_variables: [],
  ...extra,
});

async function mountView(host: string, stored: Record<string, unknown>, options: { storage?: MemoryStorage; confirm?: boolean } = {}) {
  const storage = options.storage ?? createMemoryStorage(stored);
  const confirm = vi.fn(async () => options.confirm ?? true);
  const platform = createMemoryPlatformContext({ storage, platform: { confirm } });
  const { wrapper, pinia } = mountWithApp(
    { components: { HistoryView }, template: '<HistoryView />', setup: () => void (useConnectionStore().host = host) },
    { platform },
  );
  await flushPromises();
  return { wrapper: wrapper as VueWrapper, storage, confirm, pinia };
}

const status = (w: VueWrapper) => w.find('.history-view__status').text();
const titles = (w: VueWrapper) => w.findAll('.history-view__title').map((e) => e.text());

describe('HistoryView', () => {
  it.each([
    ['a blank host', '  ', {}, 'Enter a cluster URL and connect to see query history.'],
    ['nothing stored', 'h', {}, 'No query history for this host.'],
    ['a stored value that is not a list', 'h', { vaq_h: { 0: direct('x') } }, 'No query history for this host.'],
  ])('says so for %s, without a toolbar', async (_n, host, stored, text) => {
    const { wrapper } = await mountView(host, stored);
    expect(status(wrapper)).toBe(text);
    expect(wrapper.find('.history-view__clear').exists()).toBe(false);
  });

  it('shows what can be shown of a list with entries of unknown shape, markup as text', async () => {
    const { wrapper } = await mountView('h', {
      vaq_h: [null, { type: 'other' }, direct('<img src=x onerror=alert(1)>'), 'text', { type: 'constructor', index: '<b>bold</b>', parts: 'junk' }],
    });
    expect(titles(wrapper)).toEqual(['<img src=x onerror=alert(1)>', '<b>bold</b>']);
    expect(wrapper.find('img').exists()).toBe(false);
    expect(wrapper.find('b').exists()).toBe(false);
    expect(wrapper.findAll('.history-view__kind').map((e) => e.text())).toEqual(['direct', 'constructor: match all']);
    expect(wrapper.findAll('.history-view__text')[0].text()).toBe('GET h/<img src=x onerror=alert(1)>');
  });

  it('follows the host text as it is typed, keeping only the newest load’s list', async () => {
    const storage = createMemoryStorage({ vaq_a: [direct('from-a')], vaq_ab: [direct('from-ab')] });
    const get = storage.get.bind(storage);
    const slowA: Array<() => void> = [];
    storage.get = async (key) => {
      if (key === 'vaq_a') await new Promise<void>((resolve) => slowA.push(resolve));
      return get(key);
    };
    const { wrapper } = await mountView('', {}, { storage });
    const connection = useConnectionStore();
    connection.host = 'a';
    await flushPromises();
    expect(status(wrapper)).toBe('Loading history…');
    connection.host = 'ab';
    await flushPromises();
    expect(titles(wrapper)).toEqual(['from-ab']);
    slowA.forEach((release) => release());
    await flushPromises();
    expect(titles(wrapper)).toEqual(['from-ab']);
  });

  it('clears the host’s list only after confirmation, and reports a failed clear', async () => {
    const stored = { vaq_h: [direct('x')], vaq_other: [direct('y')] };
    const declined = await mountView('h', stored, { confirm: false });
    await declined.wrapper.find('.history-view__clear').trigger('click');
    await flushPromises();
    expect(titles(declined.wrapper)).toEqual(['x']);

    const accepted = await mountView('h', stored);
    await accepted.wrapper.find('.history-view__clear').trigger('click');
    await flushPromises();
    expect(accepted.confirm).toHaveBeenCalledWith('Clear all query history for this host?', 'Confirm');
    expect(status(accepted.wrapper)).toBe('No query history for this host.');
    expect(accepted.storage.texts.has('vaq_h')).toBe(false);
    expect(accepted.storage.texts.has('vaq_other')).toBe(true);

    const failing = await mountView('h', stored);
    failing.storage.remove = async () => {
      throw new Error('locked');
    };
    await failing.wrapper.find('.history-view__clear').trigger('click');
    await flushPromises();
    const dialog = useConfirmDialogStore();
    expect(dialog.message).toBe('Could not clear the history: locked');
    expect(titles(failing.wrapper)).toEqual(['x']);
  });
});
