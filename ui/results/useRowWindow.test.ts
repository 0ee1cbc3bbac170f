import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { defineComponent, h, ref } from 'vue';
import { OVERSCAN, useRowWindow } from './useRowWindow';

// A box of fixed-height rows: where it is scrolled to decides which rows are drawn.
function mountBox(rowHeight?: number) {
  const count = ref(1000);
  let window!: ReturnType<typeof useRowWindow>;
  const Box = defineComponent({
    setup() {
      window = useRowWindow({ count: () => count.value, rowHeight, estimatedViewHeight: 300, remeasureOn: [count] });
      return () => h('div', { ref: window.scrollBox, onScroll: window.onScroll }, [h('table', [h('tbody')])]);
    },
  });
  const wrapper = mount(Box, { attachTo: document.body });
  const scrollTo = async (top: number) => {
    (wrapper.element as HTMLElement).scrollTop = top;
    await wrapper.trigger('scroll');
    await new Promise((resolve) => setTimeout(resolve, 50));
  };
  return { wrapper, count, range: () => window.range.value, scrollTo };
}

describe('useRowWindow', () => {
  it.each([
    ['the row height the stylesheet fixes', 30, 600],
    ['a one-line estimate until a row is measured', undefined, 720],
  ])('places the window by the scrolled distance with %s', async (_, rowHeight, firstAt18000) => {
    const { wrapper, range, scrollTo } = mountBox(rowHeight);
    expect(range().start).toBe(0);
    await scrollTo(18000);
    expect(range().start).toBe(firstAt18000 - OVERSCAN);
    expect(range().before).toBe((firstAt18000 - OVERSCAN) * (rowHeight ?? 25));
    wrapper.unmount();
  });

  it('draws only the rows in view until the box has been measured, then those beyond its edges too', async () => {
    const { wrapper, range } = mountBox(30);
    // 300 px of view at 30 px a row: ten rows and the one cut by the bottom edge.
    expect(range()).toMatchObject({ start: 0, end: 11 });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(range()).toMatchObject({ start: 0, end: 11 + OVERSCAN });
    wrapper.unmount();
  });

  it('keeps the window within a list that shrank under it', async () => {
    const { wrapper, count, range, scrollTo } = mountBox(30);
    await scrollTo(27000);
    count.value = 250;
    expect(range().end).toBe(250);
    expect(range().after).toBe(0);
    wrapper.unmount();
  });
});
