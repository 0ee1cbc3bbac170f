import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { defineComponent, h, ref } from 'vue';
import { useRowWindow } from './useRowWindow';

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
    expect(range().start).toBe(firstAt18000 - 20);
    expect(range().before).toBe((firstAt18000 - 20) * (rowHeight ?? 25));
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
