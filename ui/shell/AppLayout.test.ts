import { describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import { createMemoryHistory } from 'vue-router';
import App from '../App.vue';
import { mountWithApp } from '../test/mountWithApp';
import { useDesktopUpdaterStore } from '../updater/useDesktopUpdaterStore';
import { createAppRouter } from './router';

describe('routes', () => {
  it.each(['/', '', '/nowhere'])('%j shows the constructor view', async (path) => {
    const router = createAppRouter(createMemoryHistory());
    await router.push(path || '/');
    await router.isReady();
    expect(router.currentRoute.value.name).toBe('constructor');
    expect(router.currentRoute.value.matched.length).toBe(2);
  });

  it('renders the layout around each lazily loaded view', async () => {
    const router = createAppRouter(createMemoryHistory());
    await router.push('/history');
    await router.isReady();
    const { wrapper } = mountWithApp(App, { router });
    await new Promise((resolve) => setTimeout(resolve, 0));
    await nextTick();
    expect(wrapper.find('.app-layout .app-layout__main').exists()).toBe(true);
    expect(wrapper.find('.tab-strip__tab--active').attributes('data-tab')).toBe('history');
    // Without a web site there is no footer link.
    expect(wrapper.find('.app-footer').exists()).toBe(false);
    expect(wrapper.find('.app-layout').classes()).not.toContain('app-layout--banner');
    useDesktopUpdaterStore().visible = true;
    await nextTick();
    expect(wrapper.find('.app-layout').classes()).toContain('app-layout--banner');
    wrapper.unmount();
  });
});
