import { afterEach, describe, expect, it } from 'vitest';
import { defineComponent, h } from 'vue';
import { mountWithApp } from '../test/mountWithApp';
import { maxColumnsForWidth, useResultsColumnsLayout } from './useResultsColumnsLayout';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('card column layout', () => {
  it.each([
    [640, 1],
    [641, 2],
    [900, 2],
    [901, 3],
  ])('width %i allows %i columns', (width, max) => {
    expect(maxColumnsForWidth(width)).toBe(max);
  });

  it('follows the window width and caps the preferred count', async () => {
    const happy = (window as unknown as { happyDOM: { setViewport(v: { width: number; height: number }): void } }).happyDOM;
    happy.setViewport({ width: 700, height: 800 });
    let layout!: ReturnType<typeof useResultsColumnsLayout>;
    mountWithApp(
      defineComponent({
        setup() {
          layout = useResultsColumnsLayout(() => 3);
          return () => h('div');
        },
      }),
    );
    expect([layout.allowedColumnOptions.value, layout.effectiveColumns.value, layout.showColumnSwitcher.value]).toEqual([[1, 2], 2, true]);
    happy.setViewport({ width: 600, height: 800 });
    window.dispatchEvent(new Event('resize'));
    expect([layout.allowedColumnOptions.value, layout.effectiveColumns.value, layout.showColumnSwitcher.value]).toEqual([[1], 1, false]);
  });
});
