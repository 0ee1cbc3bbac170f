import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createRouter, createMemoryHistory } from 'vue-router';
import { defineComponent, h } from 'vue';
import { mountWithApp } from '../test/mountWithApp';
import ResultsViewer from '../results/ResultsViewer.vue';
import HitCompareButtons from './HitCompareButtons.vue';
import { useHitCompareFeedback } from './useHitCompareFeedback';

const hits = [0, 1, 2, 3].map((i) => ({ _id: `d${i}`, _source: { n: i } }));

/** A query view in small: one viewer, the compare buttons in its card slot. */
const QueryView = defineComponent({
  setup() {
    const feedback = useHitCompareFeedback();
    return () =>
      h(
        ResultsViewer,
        { hits, total: hits.length, time: 'now', fullData: { hits: { hits } } },
        { 'card-actions': (slot: { hit: unknown; position: number }) => h(HitCompareButtons, { ...slot, feedback }) },
      );
  },
});

function setup() {
  // Wide enough for the view buttons (a narrow window shows a chooser instead).
  (window as unknown as { happyDOM: { setViewport(v: { width: number; height: number }): void } }).happyDOM.setViewport({
    width: 1400,
    height: 900,
  });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', component: defineComponent({ render: () => h('div') }) },
      { path: '/compare', name: 'compare', component: defineComponent({ render: () => h('div') }) },
    ],
  });
  const { wrapper } = mountWithApp(QueryView, { router, attach: true });
  return { wrapper: wrapper as VueWrapper, router };
}

const btn = (w: VueWrapper, pos: number, side: 'a' | 'b') => w.find(`[data-result-pos="${pos}"] .hits-grid__compare-${side}`);

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('Compare as A/B on hit cards', () => {
  it('shows "Added" for two seconds, then "Compare" once both slots are set, which opens the compare view', async () => {
    vi.useFakeTimers();
    const { wrapper, router } = setup();
    await flushPromises();
    await btn(wrapper, 0, 'a').trigger('click');
    await flushPromises();
    expect(btn(wrapper, 0, 'a').text()).toBe('Added');
    vi.advanceTimersByTime(2000);
    await flushPromises();
    expect(btn(wrapper, 0, 'a').text()).toBe('Compare as A');
    await btn(wrapper, 3, 'b').trigger('click');
    await flushPromises();
    expect(btn(wrapper, 3, 'b').text()).toBe('Compare');
    vi.advanceTimersByTime(5000);
    await flushPromises();
    expect(btn(wrapper, 3, 'b').text()).toBe('Compare');
    await btn(wrapper, 3, 'b').trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.name).toBe('compare');
  });

  it('keeps the feedback when the user looks at the table and comes back to the cards', async () => {
    const { wrapper } = setup();
    await flushPromises();
    await btn(wrapper, 1, 'a').trigger('click');
    await flushPromises();
    await btn(wrapper, 2, 'b').trigger('click');
    await flushPromises();
    await wrapper.find('[data-view="table"]').trigger('click');
    await flushPromises();
    expect(wrapper.find('.hits-grid').exists()).toBe(false);
    await wrapper.find('[data-view="hits"]').trigger('click');
    await flushPromises();
    expect(btn(wrapper, 2, 'b').text()).toBe('Compare');
    expect(btn(wrapper, 2, 'b').classes()).toContain('is-active');
  });
});
