import { describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse, type HttpHandler } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useConfirmDialogStore } from '../shell/useConfirmDialogStore';
import type { EditorView } from '@codemirror/view';
import CodeEditor from '../editor/CodeEditor.vue';
import DirectQueryView from './DirectQueryView.vue';
import { useDirectQueryStore } from './useDirectQueryStore';

const searchReply = () => jsonResponse(200, { hits: { total: { value: 1 }, hits: [{ _id: 'a', _source: {} }] } });

async function mountView(options: { stored?: Record<string, unknown>; confirm?: boolean; http?: HttpHandler } = {}) {
  const storage = createMemoryStorage(options.stored ?? {});
  const confirm = vi.fn(async () => options.confirm ?? true);
  const http = createMemoryHttp(options.http ?? searchReply);
  const { wrapper } = mountWithApp(DirectQueryView, { platform: createMemoryPlatformContext({ storage, http, platform: { confirm } }), attach: true });
  await flushPromises();
  return { wrapper: wrapper as VueWrapper, storage, confirm, http, store: useDirectQueryStore(), dialog: useConfirmDialogStore() };
}

/** The editor with this test id: its editable element, its selection and typing into it. */
function editorOf(wrapper: VueWrapper, testId: string) {
  const component = wrapper.findAllComponents(CodeEditor).find((c) => c.props('testId') === testId)!;
  const view = (component.vm as unknown as { view: EditorView }).view;
  const element = component.find(`[data-testid="${testId}"]`);
  return {
    element,
    view,
    select: (from: number, to: number) => view.dispatch({ selection: { anchor: from, head: to } }),
    caret: () => view.state.selection.main.head,
    async type(text: string) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
      await element.trigger('input');
    },
  };
}

async function answerDialog(dialog: ReturnType<typeof useConfirmDialogStore>, value?: string) {
  await vi.waitFor(() => expect(dialog.visible).toBe(true));
  if (value !== undefined) dialog.inputValue = value;
  dialog.confirm();
  await flushPromises();
}

describe('DirectQueryView insert menu', () => {
  it('replaces the selected text by a new variable’s token and keeps the menu open on a bad name', async () => {
    const { wrapper, store, dialog } = await mountView();
    store.query.direct_url = 'abc/_doc';
    await flushPromises();
    const url = editorOf(wrapper, 'direct-url');
    url.select(0, 3);
    await url.element.trigger('contextmenu', { clientX: 10, clientY: 20 });
    const menu = () => wrapper.find('.direct-insert-menu');
    expect(menu().find('.direct-insert-menu__empty').text()).toBe('No variables yet');

    await menu().find('.direct-insert-menu__new').trigger('click');
    await answerDialog(dialog, 'a b');
    await answerDialog(dialog); // the alert
    expect(dialog.message).toBe('Use letters, digits, or underscore');
    expect(menu().exists()).toBe(true);
    expect(store.query.direct_url).toBe('abc/_doc');

    await menu().find('.direct-insert-menu__new').trigger('click');
    await answerDialog(dialog, 'a-b');
    expect(store.query.direct_url).toBe('<a-b>/_doc');
    expect(store.query.direct_query_variables).toEqual([{ name: 'a-b', value: '' }]);
    expect(menu().exists()).toBe(false);
    expect(url.caret()).toBe(5);
    wrapper.unmount();
  });

  it('inserts a new variable where the selection was, though the name prompt takes the focus from the body', async () => {
    const { wrapper, store, dialog } = await mountView();
    store.query.direct_query = '{"user":"kimchy"}';
    await flushPromises();
    const body = editorOf(wrapper, 'direct-body');
    body.select(9, 15);
    await body.element.trigger('contextmenu', { clientX: 10, clientY: 20 });
    await wrapper.find('.direct-insert-menu__new').trigger('click');
    await body.element.trigger('blur'); // the prompt has the focus now
    await answerDialog(dialog, 'u');
    expect(store.query.direct_query).toBe('{"user":"<u>"}');
    expect(document.activeElement).toBe(body.element.element);
    (body.element.element as HTMLElement).blur();
    await flushPromises();
    expect(store.query.direct_query).toBe('{\n  "user": "<u>"\n}');
    wrapper.unmount();
  });

  it('closes the menu when the field is typed into, and never splices into a text that changed', async () => {
    const { wrapper, store } = await mountView();
    store.query.direct_query_variables.push({ name: 'x', value: '' });
    store.query.direct_url = 'abc';
    await flushPromises();
    const url = editorOf(wrapper, 'direct-url');
    url.select(0, 3);
    await url.element.trigger('contextmenu');
    await url.type('abcd');
    expect(wrapper.find('.direct-insert-menu').exists()).toBe(false);

    url.select(0, 3);
    await url.element.trigger('contextmenu');
    store.query.direct_url = 'zz/abcd';
    await flushPromises();
    await wrapper.find('.direct-insert-menu__item').trigger('click');
    expect(store.query.direct_url).toBe('zz/abcd');
    expect(wrapper.find('.direct-insert-menu').exists()).toBe(false);
    wrapper.unmount();
  });

  it('opens on Ctrl+click only, lists known variables, inserts nothing for a spaced name, and closes on an outside press', async () => {
    const { wrapper, store } = await mountView();
    store.query.direct_query_variables.push({ name: 'a b', value: '' }, { name: 'x', value: '' }, { name: 'x ', value: '' });
    await flushPromises();
    const body = editorOf(wrapper, 'direct-body').element;
    await body.trigger('click');
    expect(wrapper.find('.direct-insert-menu').exists()).toBe(false);
    await body.trigger('click', { ctrlKey: true });
    const items = wrapper.findAll('.direct-insert-menu__item:not(.direct-insert-menu__new)');
    expect(items.map((i) => i.text())).toEqual(['<a b>', '<x>']);
    await items[0].trigger('click');
    expect(store.query.direct_query).toBe('');
    await wrapper.findAll('.direct-insert-menu__item')[1].trigger('click');
    expect(store.query.direct_query).toBe('<x>');
    expect(store.query.direct_query_variables).toHaveLength(3);

    await body.trigger('click', { metaKey: true });
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await flushPromises();
    expect(wrapper.find('.direct-insert-menu').exists()).toBe(false);
    wrapper.unmount();
  });
});

describe('DirectQueryView templates', () => {
  it('prefills the active template’s name, updates it in place under that name and adds a new one under another', async () => {
    const { wrapper, store, storage } = await mountView({ stored: { myQueryTemplates: [{ id: 5, name: 'T', query: { direct_url: 'a' } }] } });
    await wrapper.find('.direct-view__user-template').trigger('click');
    expect(store.editorTab).toBe('hide');
    expect(wrapper.find('[data-testid="direct-template-label"]').text()).toBe('T');
    expect(wrapper.find('.direct-view__template-save').attributes('disabled')).toBeDefined();
    store.query.direct_url = 'b';
    await flushPromises();
    expect(wrapper.find('.direct-view__template-save').attributes('disabled')).toBeUndefined();

    await wrapper.find('.direct-view__save-current').trigger('click');
    const name = wrapper.find('.direct-view__template-name');
    expect((name.element as HTMLInputElement).value).toBe('T');
    await wrapper.find('.direct-view__save-form').trigger('submit');
    await flushPromises();
    expect(await storage.get('myQueryTemplates')).toMatchObject([{ id: 5, name: 'T', query: { direct_url: 'b' } }]);
    expect(wrapper.find('.direct-view__save-form').exists()).toBe(false);

    await wrapper.find('.direct-view__save-current').trigger('click');
    await wrapper.find('.direct-view__template-name').setValue('T2');
    await wrapper.find('.direct-view__save-form').trigger('submit');
    await flushPromises();
    expect(wrapper.findAll('.direct-view__user-template').map((b) => [b.text(), b.classes('is-active')])).toEqual([
      ['T', false],
      ['T2', true],
    ]);
    wrapper.unmount();
  });

  it('alerts on a blank name and keeps the form open with its text', async () => {
    const { wrapper, dialog } = await mountView();
    await wrapper.find('.direct-view__save-current').trigger('click');
    await wrapper.find('.direct-view__template-name').setValue('  ');
    await wrapper.find('.direct-view__save-form').trigger('submit');
    await vi.waitFor(() => expect(dialog.message).toBe('Please add template name'));
    await answerDialog(dialog);
    expect((wrapper.find('.direct-view__template-name').element as HTMLInputElement).value).toBe('  ');
    wrapper.unmount();
  });

  it('deletes the active template only after confirmation', async () => {
    const stored = { myQueryTemplates: [{ id: 5, name: 'T', query: {} }] };
    for (const answer of [false, true]) {
      const { wrapper, confirm, storage } = await mountView({ stored, confirm: answer });
      await wrapper.find('.direct-view__user-template').trigger('click');
      await wrapper.find('.direct-view__template-delete').trigger('click');
      await flushPromises();
      expect(confirm).toHaveBeenCalledWith('Do you really want to delete template «T»?', 'Confirm');
      expect(await storage.get('myQueryTemplates')).toHaveLength(answer ? 0 : 1);
      wrapper.unmount();
    }
  });
});

describe('DirectQueryView editor and run', () => {
  it('pretty-prints a valid body when it loses focus and leaves one with a bare token as typed', async () => {
    const { wrapper, store } = await mountView();
    const body = editorOf(wrapper, 'direct-body');
    await body.type('{"a":1}');
    await body.element.trigger('blur');
    expect(store.query.direct_query).toBe('{\n  "a": 1\n}');
    expect(body.view.state.doc.toString()).toBe('{\n  "a": 1\n}');
    await body.type('{"a":<n>}');
    expect(wrapper.find('[data-testid="direct-body-error"]').text()).toMatch(/^Invalid JSON in request body: ./);
    await body.element.trigger('blur');
    expect(store.query.direct_query).toBe('{"a":<n>}');
    wrapper.unmount();
  });

  it.each([
    // The impact is read before asking, with a GET only; the question says what the read found.
    ['logs-*', () => jsonResponse(200, [{ index: 'logs-1', 'docs.count': '1000', 'store.size': '2048' }, { index: 'logs-2', 'docs.count': '5', 'store.size': '1024' }]), '\n\nIndexes named: 2; documents: 1,005; size: 3.0 KB.'],
    ['missing', () => jsonResponse(404, { error: { type: 'index_not_found_exception' } }), '\n\nThe path names no existing index.'],
    ['logs-1/_doc/7', () => jsonResponse(403, { error: 'denied' }), '\n\nThe size of the named indexes could not be read: {"error":"denied"}'],
    ['logs-1', () => Promise.reject(new Error('Connection refused')), '\n\nThe size of the named indexes could not be read: Connection refused'],
    ['_snapshot/repo/snap', () => jsonResponse(200, []), ''],
  ])('DELETE %s asks with the impact read before', async (path, answer, line) => {
    const { wrapper, store, confirm, http } = await mountView({ confirm: false, http: (req) => (req.method === 'GET' ? answer() : searchReply()) });
    useConnectionStore().status = 'connected';
    useConnectionStore().host = 'http://h';
    Object.assign(store.query, { direct_query_type: 'DELETE', direct_url: path, direct_query_variables: [] });
    await wrapper.find('[data-testid="direct-exec"]').trigger('click');
    await flushPromises();
    expect(confirm).toHaveBeenCalledWith(`Run this DELETE request?\n\nHost: http://h\nPath: /${path}${line}`, 'Confirm');
    expect(http.requests.map((r) => r.method)).toEqual(line === '' ? [] : ['GET']);
    wrapper.unmount();
  });

  it('asks before a DELETE, and shows the hits of a search reply', async () => {
    const { wrapper, store, confirm, http } = await mountView({ confirm: false });
    useConnectionStore().status = 'connected';
    useConnectionStore().host = 'http://h';
    Object.assign(store.query, { direct_query_type: 'DELETE', direct_url: 'logs-<day>', direct_query_variables: [{ name: 'day', value: '1' }] });
    await wrapper.find('[data-testid="direct-exec"]').trigger('click');
    await flushPromises();
    expect(confirm).toHaveBeenCalledWith('Run this DELETE request?\n\nHost: http://h\nPath: /logs-1\n\nThe path names no existing index.', 'Confirm');
    expect(http.requests.filter((r) => r.method === 'DELETE')).toHaveLength(0);

    store.query.direct_query_type = 'POST';
    await wrapper.find('[data-testid="direct-exec"]').trigger('click');
    await flushPromises();
    expect(wrapper.find('[data-testid="direct-response"] .results-viewer__title').text()).toBe('Results: 1');
    wrapper.unmount();
  });

  it('copies the command line from the viewer tab', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { wrapper, store } = await mountView();
    useConnectionStore().host = 'http://h';
    Object.assign(store.query, { direct_query_type: 'GET', direct_url: '_cat' });
    await wrapper.find('[data-tab="viewer"]').trigger('click');
    expect(wrapper.find('[data-testid="direct-preview"]').text()).toBe('curl -sS -X GET "http://h/_cat"');
    await wrapper.find('.direct-view__copy').trigger('click');
    await flushPromises();
    expect(writeText).toHaveBeenCalledWith('curl -sS -X GET "http://h/_cat"');
    expect(wrapper.find('.direct-view__copy').text()).toBe('Copied');
    wrapper.unmount();
  });
});

describe('DirectQueryView index suggestions', () => {
  it('stay in their room until the press that took the focus from the index field is released', async () => {
    const { wrapper, store } = await mountView();
    const catalog = useClusterDataStore();
    catalog.indexes = [{ name: 'logs', aliases: [] }];
    catalog.catalogLoaded = true;
    Object.assign(store.query, { direct_index: 'logs', direct_query_variables: [{ name: 'index', value: '' }] });
    await flushPromises();
    const list = () => wrapper.find('[data-testid="direct-index-suggestions"]').exists();
    const field = wrapper.find('input[data-testid="direct-index-value"]');
    await field.trigger('focus');
    expect(list()).toBe(true);

    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await field.trigger('blur');
    await new Promise((resolve) => setTimeout(resolve, 250));
    expect(list()).toBe(true);
    document.body.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 250));
    expect(list()).toBe(false);
    wrapper.unmount();
  });
});
