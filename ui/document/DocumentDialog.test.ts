import { afterEach, describe, expect, it } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import { useConnectionStore } from '../servers/useConnectionStore';
import { mountWithApp } from '../test/mountWithApp';
import DocumentDialog from './DocumentDialog.vue';
import { useDocumentStore } from './useDocumentStore';

const STORED = { _index: 'shop', _id: '1', _version: 2, _seq_no: 5, _primary_term: 1, found: true, _source: { n: 1 } };

function mountDialog() {
  const http = createMemoryHttp(() => jsonResponse(200, STORED));
  const { wrapper } = mountWithApp(DocumentDialog, { attach: true, platform: createMemoryPlatformContext({ http }) });
  const connection = useConnectionStore();
  connection.host = 'http://127.0.0.1:9200';
  connection.status = 'connected';
  return { wrapper, http, store: useDocumentStore() };
}

function key(target: Element, name: string) {
  target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
}

let unmount: (() => void) | undefined;
afterEach(() => {
  unmount?.();
  unmount = undefined;
  document.body.innerHTML = '';
});

describe('DocumentDialog', () => {
  it('shows the version facts; Escape leaves the delete question, never a typed text, and closes from the document', async () => {
    const { wrapper, store } = mountDialog();
    unmount = () => wrapper.unmount();
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    await store.open({ _index: 'shop', _id: '1' });
    await flushPromises();
    const facts = ['version', 'seq-no', 'primary-term'].map((name) => wrapper.find(`[data-testid="document-${name}"]`).text());
    expect(facts).toEqual(['2', '5', '1']);
    const panel = wrapper.find('[data-testid="document-dialog"]').element;

    await wrapper.find('[data-testid="document-delete"]').trigger('click');
    expect(wrapper.find('[data-testid="document-delete-question"]').text()).toContain('«1»');
    key(panel, 'Escape');
    await flushPromises();
    expect(store.mode).toBe('view');

    await wrapper.find('[data-testid="document-edit"]').trigger('click');
    await flushPromises();
    await wrapper.find('[data-testid="document-editor"]').setValue('{"typed": true}');
    key(panel, 'Escape');
    await flushPromises();
    expect(store.mode).toBe('edit');
    expect(store.draft).toBe('{"typed": true}');

    await wrapper.find('[data-testid="document-cancel"]').trigger('click');
    key(panel, 'Escape');
    await flushPromises();
    expect(wrapper.find('[data-testid="document-dialog"]').exists()).toBe(false);
    expect(document.activeElement).toBe(opener);
  });
});
