import { describe, expect, it, vi } from 'vitest';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import { setupStoreTest } from '../test/mountWithApp';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useJsonCompareStore } from './useJsonCompareStore';

const slot = (id: string, data: unknown = { _id: id }) => ({ id, host: 'h', alias: null, label: id, addedAt: 1, data });

function setup(stored: Record<string, unknown> = {}, confirmAnswer = true) {
  const storage = createMemoryStorage(stored);
  const confirm = vi.fn(async () => confirmAnswer);
  setupStoreTest(createMemoryPlatformContext({ storage, platform: { confirm } }));
  return { store: useJsonCompareStore(), storage, confirm };
}

describe('jsonCompare store', () => {
  it('labels a hit by its _id with the connection host and saved-server name, and replaces it on a second set', async () => {
    const { store, storage } = setup({
      serversPref: [{ id: '1', name: ' Prod ', is_group: false, host: 'http://10.0.0.5:9200' }],
    });
    useConnectionStore().host = ' http://10.0.0.5:9200 ';
    await store.setFromHit('left', { _id: 'abc', _source: { a: 1 } });
    expect(store.left).toMatchObject({ host: 'http://10.0.0.5:9200', alias: 'Prod', label: 'abc' });
    expect(store.canCompare).toBe(false);
    await store.setFromHit('left', { _id: 'def' });
    expect(store.left!.label).toBe('def');
    const stored = (await storage.get('vaq_json_compare')) as { left: { label: string }; right: null };
    expect(stored.left.label).toBe('def');
    expect(stored.right).toBeNull();
  });

  it('gives a hit from an unsaved host no alias', async () => {
    const { store } = setup();
    useConnectionStore().host = 'http://127.0.0.1:9200';
    await store.setFromHit('right', { _id: 1 });
    expect(store.right).toMatchObject({ host: 'http://127.0.0.1:9200', alias: null, label: '1' });
  });

  it('stores pasted values as manual and keeps the other side as stored', async () => {
    const { store, storage } = setup({ vaq_json_compare: { left: slot('kept'), right: null } });
    await store.setFromManual('right', 42);
    expect(store.left!.id).toBe('kept');
    expect(store.right).toMatchObject({ host: 'manual', alias: null, label: '(no _id)', data: 42 });
    expect(store.canCompare).toBe(true);
    await store.clearSide('left');
    expect(store.left).toBeNull();
    expect(((await storage.get('vaq_json_compare')) as { right: { data: number } }).right.data).toBe(42);
  });

  it('keeps a document that storage refuses (too large) for this session and says so in the console', async () => {
    const { store, storage } = setup({ vaq_json_compare: { left: slot('kept'), right: null } });
    await store.load();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const set = vi.spyOn(storage, 'set').mockRejectedValueOnce(new DOMException('full', 'QuotaExceededError'));
    await expect(store.setFromManual('right', { big: 'x' })).resolves.toBeUndefined();
    expect(store.right).toMatchObject({ data: { big: 'x' } });
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('[compare]'), expect.anything());
    // The next write that succeeds stores what is shown, including the slot that was not kept.
    set.mockRestore();
    await store.setFromManual('left', 1);
    expect(store.right).toMatchObject({ data: { big: 'x' } });
    const stored = (await storage.get('vaq_json_compare')) as { left: { data: number }; right: { data: unknown } };
    expect([stored.left.data, stored.right.data]).toEqual([1, { big: 'x' }]);
    warn.mockRestore();
  });

  it('keeps a side that storage refused when the view reads the slots again, until a later write stores it', async () => {
    const { store, storage } = setup({ vaq_json_compare: { left: slot('older'), right: slot('b') } });
    await store.load();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const set = vi.spyOn(storage, 'set').mockRejectedValueOnce(new DOMException('full', 'QuotaExceededError'));
    await store.setFromManual('left', { _id: 'big' });
    expect(store.unsaved).toEqual({ left: true, right: false });
    await store.load();
    expect([store.left?.label, store.right?.id]).toEqual(['big', 'b']);
    set.mockRestore();
    await store.clearSide('right');
    expect(store.unsaved).toEqual({ left: false, right: false });
    await store.load();
    expect([store.left?.label, store.right]).toEqual(['big', null]);
  });

  it('does not write a pasted text too large for storage, says so like a refused write, and stores again once it is cleared', async () => {
    const { store, storage } = setup({ vaq_json_compare: { left: slot('kept'), right: slot('b') } });
    await store.load();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const set = vi.spyOn(storage, 'set');
    const bigText = JSON.stringify({ _id: 'big', text: 'x'.repeat(5 * 1024 * 1024) });
    await store.setFromManual('left', JSON.parse(bigText), bigText);
    expect(set).not.toHaveBeenCalled();
    expect([store.left?.label, store.unsaved]).toEqual(['big', { left: true, right: false }]);
    // Any write of the pair would hold the large document: none is made while it is shown.
    await store.setFromManual('right', { _id: 'small' }, '{"_id": "small"}');
    expect(set).not.toHaveBeenCalled();
    expect(store.unsaved).toEqual({ left: true, right: true });
    await store.clearSide('left');
    expect(set).toHaveBeenCalledTimes(1);
    expect(store.unsaved).toEqual({ left: false, right: false });
    expect(((await storage.get('vaq_json_compare')) as { left: null; right: { label: string } }).right.label).toBe('small');
  });

  it('writes a pasted text that is long only for its whitespace', async () => {
    const { store, storage } = setup();
    const set = vi.spyOn(storage, 'set');
    const text = `{"_id": "spaced",${' '.repeat(5 * 1024 * 1024 + 10)}"n": 1}`;
    await store.setFromManual('left', JSON.parse(text), text);
    expect(set).toHaveBeenCalledTimes(1);
    expect(store.unsaved.left).toBe(false);
  });

  it.each([
    ['object form', { left: slot('a'), right: slot('b') }, ['a', 'b']],
    ['older list form', [slot('a'), slot('b'), slot('c')], ['a', 'b']],
    ['corrupt value', 'garbage', [null, null]],
  ])('loads the %s', async (_n, stored, ids) => {
    const { store } = setup({ vaq_json_compare: stored });
    await store.load();
    expect([store.left?.id ?? null, store.right?.id ?? null]).toEqual(ids);
    expect(store.loading).toBe(false);
  });

  it('reads an unreadable stored text as empty slots', async () => {
    const { store, storage } = setup();
    storage.texts.set('vaq_json_compare', '{not json');
    await store.load();
    expect([store.left, store.right, store.loading]).toEqual([null, null, false]);
    await store.setFromManual('left', { x: 1 });
    expect(store.left!.data).toEqual({ x: 1 });
  });

  it('clears everything only when confirmed', async () => {
    const declined = setup({ vaq_json_compare: { left: slot('a'), right: slot('b') } }, false);
    await declined.store.load();
    expect(await declined.store.clearAll()).toBe(false);
    expect(declined.confirm).toHaveBeenCalledWith('Clear all documents from JSON compare?', 'Confirm');
    expect(declined.store.canCompare).toBe(true);

    const accepted = setup({ vaq_json_compare: { left: slot('a'), right: slot('b') } });
    await accepted.store.load();
    expect(await accepted.store.clearAll()).toBe(true);
    expect([accepted.store.left, accepted.store.right]).toEqual([null, null]);
    expect(accepted.storage.texts.has('vaq_json_compare')).toBe(false);
  });
});
