import { describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryHistory } from 'vue-router';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest } from '../platform/types';
import { useConnectionStore } from '../servers/useConnectionStore';
import { createAppRouter } from '../shell/router';
import { mountWithApp } from '../test/mountWithApp';
import { createPinia, setActivePinia } from 'pinia';
import { registerPlatformContext } from '../platform/platformContext';
import { i18n } from '../i18n/i18n';
import { ensureLocaleMessages } from '../i18n/locales';
import ClusterView from './ClusterView.vue';
import { useClusterStore } from './useClusterStore';

const HOST = 'http://127.0.0.1:9200';
const EVIL = '<img src=x onerror="window.hit=1">';

const answers: Record<string, unknown> = {
  _nodes: { cluster_name: 'zt-one', _nodes: { total: 2, successful: 1, failed: 1 }, nodes: { n1: { name: 'one', roles: ['master'] }, n2: { name: EVIL, roles: ['master'] } } },
  '_cluster/health': { status: 'yellow' },
  '_cluster/state': {
    master_node: 'n1',
    nodes: { n1: { name: 'one' }, n2: { name: EVIL } },
    routing_nodes: {
      unassigned: [{ index: 'logs-app', shard: 1, primary: false, state: 'UNASSIGNED' }],
      nodes: {
        n1: [
          { index: 'logs-app', shard: 1, primary: true, state: 'STARTED' },
          { index: 'logs-app', shard: 0, primary: true, state: 'STARTED' },
          { index: 'logs', shard: 0, primary: true, state: 'RELOCATING', relocating_node: 'n2' },
        ],
        n2: [{ index: EVIL, shard: 0, primary: false, state: 'STARTED' }],
      },
    },
    metadata: { indices: { 'logs-app': { settings: {} } } },
  },
  _stats: { _all: {} },
  '_nodes/stats': { nodes: { n1: { os: { cpu: { percent: 7 } } }, n2: { os: { cpu: { percent: 9 } } } } },
};

async function mountView(options: { host?: string; status?: 'connected' | 'idle' | 'error'; authFailed?: boolean; confirm?: boolean } = {}) {
  const http = createMemoryHttp((req: HttpRequest) => {
    const path = req.url.slice(HOST.length + 1);
    return path in answers ? jsonResponse(200, answers[path]) : jsonResponse(404, null);
  });
  const platform = createMemoryPlatformContext({ http, platform: { confirm: vi.fn(async () => options.confirm ?? true) } });
  registerPlatformContext(platform);
  const pinia = createPinia();
  setActivePinia(pinia);
  const connection = useConnectionStore();
  connection.host = options.host ?? HOST;
  connection.status = options.status ?? 'connected';
  if (options.authFailed) connection.errorKey = 'connection.authFailed';
  const router = createAppRouter(createMemoryHistory());
  await router.push('/cluster');
  const { wrapper } = mountWithApp(ClusterView, { platform, pinia, router, attach: true });
  await flushPromises();
  /** Leaves the view and opens it again, with the same stores and storage. */
  const reopen = async () => {
    wrapper.unmount();
    const again = mountWithApp(ClusterView, { platform, pinia, router, attach: true }).wrapper as VueWrapper;
    await flushPromises();
    return again;
  };
  return { wrapper: wrapper as VueWrapper, http, router, connection, store: useClusterStore(), platform, reopen };
}

const nodeCard = (w: VueWrapper, id: string) => w.find(`[data-node-id="${id}"]`);

describe('ClusterView', () => {
  it.each([
    [{ host: '  ' }, 'Enter a cluster URL and connect to view the cluster.'],
    [{ status: 'idle' as const }, 'Not connected'],
    [{ status: 'error' as const, authFailed: true }, 'Authentication failed: open the lock in the bar above to enter credentials.'],
  ])('shows only the connection state (%j)', async (options, text) => {
    const { wrapper, http } = await mountView(options);
    expect(wrapper.text()).toBe(text);
    expect(http.requests).toEqual([]);
    wrapper.unmount();
  });

  it('shows name, health, summary, master badges and the red unassigned node, names as text', async () => {
    const { wrapper } = await mountView();
    expect(wrapper.find('[data-testid="cluster-name"]').text()).toBe('zt-one');
    expect(wrapper.find('[data-testid="cluster-health"]').text()).toBe('Warning');
    expect(wrapper.find('[data-testid="cluster-summary"]').text()).toBe('Total nodes: 2Online: 1Unreachable: 1');
    expect(wrapper.findAll('[data-testid="cluster-node"]').map((n) => n.attributes('data-node-id'))).toEqual(['unassigned', 'n1', 'n2']);
    expect(nodeCard(wrapper, 'n1').find('[data-testid="cluster-master-badge"]').exists()).toBe(true);
    expect(nodeCard(wrapper, 'n2').find('[data-testid="cluster-possible-master-badge"]').exists()).toBe(true);
    expect(nodeCard(wrapper, 'n2').text()).toContain(EVIL);
    expect(document.querySelector('img')).toBeNull();
    const pseudo = nodeCard(wrapper, 'unassigned');
    expect(pseudo.classes()).toContain('cluster-node--unassigned');
    expect(pseudo.find('[data-testid="cluster-node-info"]').exists()).toBe(false);
    expect(pseudo.find('[data-testid="cluster-chart"]').exists()).toBe(false);
    expect(nodeCard(wrapper, 'n1').findAll('[data-testid="cluster-chart"]')).toHaveLength(4);
    await pseudo.find('[data-testid="cluster-node-toggle"]').trigger('click');
    const shard = pseudo.find('[data-testid="cluster-shard"]');
    expect([shard.text(), shard.classes('cluster-shard--unassigned')]).toEqual(['1', true]);
    wrapper.unmount();
  });

  it('lists shards in number order with primaries marked, metadata only where known, and opens them in the popup', async () => {
    const { wrapper, store } = await mountView();
    await wrapper.find('[data-testid="cluster-expand-all"]').trigger('click');
    const card = nodeCard(wrapper, 'n1');
    expect(card.findAll('[data-testid="cluster-index"]').map((i) => i.attributes('data-index'))).toEqual(['logs', 'logs-app']);
    const appIndex = card.find('[data-index="logs-app"]');
    expect(appIndex.findAll('[data-testid="cluster-shard"]').map((s) => [s.text(), s.classes('cluster-shard--primary')])).toEqual([
      ['0', true],
      ['1', true],
    ]);
    expect(card.find('[data-index="logs"] [data-testid="cluster-index-metadata"]').exists()).toBe(false);
    await appIndex.find('[data-testid="cluster-index-metadata"]').trigger('click');
    expect(store.jsonPopup?.title).toBe('logs-app');
    expect(wrapper.find('.cluster-json-modal__title').text()).toBe('logs-app');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await flushPromises();
    expect(wrapper.find('.cluster-json-modal').exists()).toBe(false);
    await appIndex.findAll('[data-testid="cluster-shard"]')[1].trigger('click');
    expect(store.jsonPopup?.title).toBe('logs-app shard 1');
    await wrapper.find('.cluster-json-modal').trigger('click');
    expect(store.jsonPopup).toBeNull();
    wrapper.unmount();
  });

  it('filters nodes with letter case counting while the hints match in any case, and an index click sets the filter', async () => {
    const { wrapper, store } = await mountView();
    const input = wrapper.find('[data-testid="cluster-index-filter"]');
    await input.trigger('focus');
    await input.setValue('LOGS');
    expect(wrapper.find('[data-testid="cluster-no-nodes"]').exists()).toBe(true);
    expect(wrapper.findAll('[data-testid="cluster-index-hints"] li').map((li) => li.text())).toEqual(['logs', 'logs-app']);
    await wrapper.findAll('[data-testid="cluster-index-hints"] li')[0].trigger('click');
    expect(store.indexFilter).toBe('logs');
    expect(wrapper.find('[data-testid="cluster-index-hints"]').exists()).toBe(false);
    store.indexFilter = '';
    store.expandAllNodes();
    await flushPromises();
    await nodeCard(wrapper, 'n1').find('.cluster-index__name').trigger('click');
    expect(store.indexFilter).toBe('logs');
    expect(nodeCard(wrapper, 'n1').findAll('[data-testid="cluster-index"]').map((i) => i.attributes('data-index'))).toEqual(['logs', 'logs-app']);
    expect(nodeCard(wrapper, 'n2').exists()).toBe(false);
    wrapper.unmount();
  });

  it('closes the statistics menu on an outside click but not on its own toggle', async () => {
    const { wrapper, store } = await mountView();
    const toggle = wrapper.find('[data-testid="cluster-stats-toggle"]');
    await toggle.trigger('click');
    expect(toggle.attributes('aria-expanded')).toBe('true');
    document.body.click();
    await flushPromises();
    expect(toggle.attributes('aria-expanded')).toBe('false');
    await toggle.trigger('click');
    await wrapper.find('[data-testid="cluster-stats-nodes"]').trigger('click');
    expect(store.jsonPopup?.title).toBe('_nodes/stats');
    expect(wrapper.find('[data-testid="cluster-stats-nodes"]').exists()).toBe(false);
    wrapper.unmount();
  });

  it('keeps the nodes on screen during a refresh, with the button disabled until it ends', async () => {
    const { wrapper, http } = await mountView();
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const original = http.request.bind(http);
    http.request = async (req) => {
      await gate;
      return original(req);
    };
    await wrapper.find('[data-testid="cluster-refresh"]').trigger('click');
    expect(wrapper.find('[data-testid="cluster-refresh"]').attributes('disabled')).toBeDefined();
    expect(wrapper.findAll('[data-testid="cluster-node"]')).toHaveLength(3);
    release();
    await flushPromises();
    expect(wrapper.find('[data-testid="cluster-refresh"]').attributes('disabled')).toBeUndefined();
    wrapper.unmount();
  });

  it('resets on a host change and on leaving "connected", and opens the direct view for an index', async () => {
    const { wrapper, store, connection, router } = await mountView();
    store.startMonitoring();
    connection.host = 'http://other';
    await flushPromises();
    expect([store.nodes.length > 0, store.monitoringEnabled]).toEqual([false, false]);
    connection.host = HOST;
    await flushPromises();
    expect(store.nodes).toHaveLength(3);
    store.expandAllNodes();
    await flushPromises();
    // The direct view's code is loaded on its first visit: wait for the navigation, however long that takes.
    const navigated = new Promise<void>((resolve) => {
      const stop = router.afterEach(() => {
        stop();
        resolve();
      });
    });
    await nodeCard(wrapper, 'n1').find('[data-testid="cluster-open-direct"]').trigger('click');
    await navigated;
    expect(router.currentRoute.value.name).toBe('direct');
    connection.status = 'error';
    await flushPromises();
    expect(store.nodes).toEqual([]);
    wrapper.unmount();
  });

  it('asks before deleting a template and leaves "default" selected and highlighted', async () => {
    const { wrapper, store } = await mountView();
    store.showParams = true;
    store.beginSaveTemplateAs();
    store.saveTemplateName = 'mine';
    await store.saveTemplate();
    await flushPromises();
    await wrapper.find('[data-testid="cluster-template-delete"]').trigger('click');
    await flushPromises();
    expect(store.userTemplates).toEqual([]);
    const buttons = wrapper.findAll('[data-testid="cluster-template"]');
    expect(buttons.map((b) => [b.text(), b.classes('is-active')])).toEqual([['default', true]]);
    wrapper.unmount();
  });

  it('keeps the active template marked after Save as, Save and opening the view again', async () => {
    const { wrapper, store, reopen } = await mountView();
    store.showParams = true;
    await flushPromises();
    const marked = (w: VueWrapper) =>
      w.findAll('[data-testid="cluster-template"]').filter((b) => b.classes('is-active') && b.attributes('aria-pressed') === 'true').map((b) => b.text());
    const saveAs = async (w: VueWrapper, button: string, name: string) => {
      await w.find(`[data-testid="${button}"]`).trigger('click');
      await w.find('[data-testid="cluster-template-name"]').setValue(name);
      await w.find('[data-testid="cluster-template-name-save"]').trigger('submit');
      await flushPromises();
    };
    expect(marked(wrapper)).toEqual(['default']);
    await saveAs(wrapper, 'cluster-template-save-as', 'mine');
    expect(marked(wrapper)).toEqual(['mine']);
    await saveAs(wrapper, 'cluster-template-save', 'renamed');
    expect(marked(wrapper)).toEqual(['renamed']);
    const again = await reopen();
    expect(marked(again)).toEqual(['renamed']);
    await again.findAll('[data-testid="cluster-template"]')[0].trigger('click');
    expect(marked(again)).toEqual(['default']);
    again.unmount();
  });

  it('marks a relocating copy on the node it leaves with the node it moves to', async () => {
    const { wrapper } = await mountView();
    await wrapper.find('[data-testid="cluster-expand-all"]').trigger('click');
    const moving = nodeCard(wrapper, 'n1').find('[data-index="logs"] [data-testid="cluster-shard"]');
    expect([moving.classes('cluster-shard--relocating'), moving.attributes('title')]).toEqual([true, `Relocating to ${EVIL}`]);
    const staying = nodeCard(wrapper, 'n1').find('[data-index="logs-app"] [data-testid="cluster-shard"]');
    expect([staying.classes('cluster-shard--relocating'), staying.attributes('title')]).toEqual([false, undefined]);
    wrapper.unmount();
  });

  it('shows the words of the view in the app\'s language', async () => {
    await ensureLocaleMessages('de');
    i18n.global.locale.value = 'de';
    try {
      const { wrapper, store } = await mountView();
      store.showParams = true;
      await wrapper.find('[data-testid="cluster-expand-all"]').trigger('click');
      expect(nodeCard(wrapper, 'unassigned').find('.cluster-node__name').text()).toBe('nicht zugewiesen');
      expect(nodeCard(wrapper, 'n1').find('[data-testid="cluster-master-badge"]').text()).toBe('Master');
      expect(nodeCard(wrapper, 'n2').find('[data-testid="cluster-possible-master-badge"]').text()).toBe('Master');
      expect(wrapper.findAll('[data-testid="cluster-template"]').map((b) => b.text())).toEqual(['Standard']);
      expect(wrapper.find('.cluster-params__head strong').text()).toBe('Standard');
      expect(nodeCard(wrapper, 'n1').find('[data-index="logs"] [data-testid="cluster-shard"]').attributes('title')).toBe(`Wird verschoben nach ${EVIL}`);
      await nodeCard(wrapper, 'n1').findAll('[data-index="logs-app"] [data-testid="cluster-shard"]')[1].trigger('click');
      expect(wrapper.find('.cluster-json-modal__title').text()).toBe('logs-app Shard 1');
      wrapper.unmount();
    } finally {
      i18n.global.locale.value = 'en';
    }
  });

  it('keeps the templates on screen as stored when storage refuses a new one, and says so until a write succeeds', async () => {
    const { wrapper, platform, store } = await mountView();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    store.showParams = true;
    await flushPromises();
    const templateNames = () => wrapper.findAll('[data-testid="cluster-template"]').map((b) => b.text());
    const set = vi.spyOn(platform.storage, 'set').mockRejectedValueOnce(new Error('storage is full'));
    await wrapper.find('[data-testid="cluster-template-save-as"]').trigger('click');
    await wrapper.find('[data-testid="cluster-template-name"]').setValue('mine');
    await wrapper.find('[data-testid="cluster-template-name-save"]').trigger('submit');
    await flushPromises();
    expect(templateNames()).toEqual(['default']);
    expect(await platform.storage.get('myClusterParamTemplates')).toBe(null);
    expect(wrapper.find('[data-testid="cluster-save-error"]').text()).toBe('Could not save: storage is full');
    expect(wrapper.find('[data-testid="cluster-template-name"]').exists()).toBe(true);

    await wrapper.find('[data-testid="cluster-template-name-save"]').trigger('submit');
    await flushPromises();
    expect(templateNames()).toEqual(['default', 'mine']);
    expect(wrapper.find('[data-testid="cluster-save-error"]').exists()).toBe(false);
    set.mockRestore();
    wrapper.unmount();
  });

  it('says so when the polling interval cannot be stored, and polls at the clamped interval all the same', async () => {
    const { wrapper, platform, http } = await mountView();
    platform.storage.set = async () => {
      throw new Error('storage is full');
    };
    const field = wrapper.find('[data-testid="cluster-interval"]');
    await field.setValue('0');
    await field.trigger('change');
    await flushPromises();
    expect(wrapper.find('[data-testid="cluster-save-error"]').text()).toBe('Could not save: storage is full');
    vi.useFakeTimers();
    await wrapper.find('[data-testid="cluster-monitoring-toggle"]').trigger('click');
    const before = http.requests.length;
    await vi.advanceTimersByTimeAsync(2999);
    expect(http.requests.length - before).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(http.requests.length - before).toBe(2);
    await wrapper.find('[data-testid="cluster-monitoring-toggle"]').trigger('click');
    vi.useRealTimers();
    wrapper.unmount();
  });

  it('offers metric path hints under the focused field and takes a picked one', async () => {
    const { wrapper, store } = await mountView();
    await wrapper.find('[data-testid="cluster-params-toggle"]').trigger('click');
    await wrapper.find('[data-testid="cluster-param-add"]').trigger('click');
    const fields = wrapper.findAll('[data-testid="cluster-param-name"]');
    const last = fields[fields.length - 1];
    await last.trigger('focus');
    await last.setValue('CPU');
    const hints = wrapper.findAll('[data-testid="cluster-param-hints"] li');
    expect(hints.map((h) => h.text())).toEqual(['os.cpu.percent']);
    await hints[0].trigger('click');
    expect(store.statParams[store.statParams.length - 1].name).toBe('os.cpu.percent');
    expect(wrapper.find('[data-testid="cluster-param-hints"]').exists()).toBe(false);
    expect(nodeCard(wrapper, 'n1').findAll('[data-testid="cluster-metric"]').map((m) => m.text())).toEqual(['os.cpu.percent:7%Last value']);
    wrapper.unmount();
  });
});
