import { describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import { createMemoryHistory } from 'vue-router';
import { useClusterStore } from '../cluster/useClusterStore';
import { mountWithApp } from '../test/mountWithApp';
import { createAppRouter } from './router';
import TabStrip from './TabStrip.vue';

interface HappyWindow {
  happyDOM: { setViewport(size: { width: number; height: number }): void };
}

async function mountAt(path: string) {
  const router = createAppRouter(createMemoryHistory());
  await router.push(path);
  await router.isReady();
  const mounted = mountWithApp(TabStrip, { router });
  return { ...mounted, router };
}

const labels = (wrapper: Awaited<ReturnType<typeof mountAt>>['wrapper']) =>
  wrapper.findAll('.tab-strip__label').map((el) => el.text());

describe('TabStrip', () => {
  it('switches to short labels at 720 px and back at 721 px, keeping full names as tooltips', async () => {
    const happy = window as unknown as HappyWindow;
    happy.happyDOM.setViewport({ width: 721, height: 700 });
    const { wrapper } = await mountAt('/direct');
    const full = ['Constructor query', 'Direct query', 'History', 'Compare JSON', 'Cluster', 'Indexes'];
    expect(labels(wrapper)).toEqual(full);
    happy.happyDOM.setViewport({ width: 720, height: 700 });
    await nextTick();
    expect(labels(wrapper)).toEqual(['Constructor', 'Direct', 'History', 'Compare JSON', 'Cluster', 'Indexes']);
    const links = wrapper.findAll('a');
    expect(links.map((a) => a.attributes('title'))).toEqual(full);
    expect(links.map((a) => a.attributes('aria-label'))).toEqual(full);
    happy.happyDOM.setViewport({ width: 721, height: 700 });
    await nextTick();
    expect(labels(wrapper)).toEqual(full);
    wrapper.unmount();
  });

  it('marks the tab of the current route and follows navigation', async () => {
    const { wrapper, router } = await mountAt('/history');
    const active = () => wrapper.findAll('.tab-strip__tab--active').map((a) => a.attributes('data-tab'));
    expect(active()).toEqual(['history']);
    await router.push('/cluster');
    await nextTick();
    expect(active()).toEqual(['cluster']);
    wrapper.unmount();
  });

  it('shows the monitoring dot on the Cluster tab exactly while monitoring runs', async () => {
    const { wrapper, router } = await mountAt('/constructor');
    const cluster = useClusterStore();
    const dot = () => wrapper.find('[data-tab="cluster"] .tab-strip__monitoring-dot');
    expect(wrapper.find('.tab-strip__monitoring-dot').exists()).toBe(false);
    cluster.monitoringEnabled = true;
    await nextTick();
    expect(dot().attributes('aria-label')).toBe('Monitoring active');
    await router.push('/compare');
    await nextTick();
    expect(dot().exists()).toBe(true);
    cluster.monitoringEnabled = false;
    await nextTick();
    expect(wrapper.find('.tab-strip__monitoring-dot').exists()).toBe(false);
    wrapper.unmount();
  });
});
