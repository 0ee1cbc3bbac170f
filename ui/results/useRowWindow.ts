import { computed, onMounted, ref, watch, type WatchSource } from 'vue';
import { useAnimationFrames } from '../composables/useAnimationFrames';
import { rowWindow, type RowWindow } from './rowWindow';

export interface RowWindowOptions {
  /** Rows in the list. */
  count: () => number;
  /** Height of every row when the stylesheet fixes it; otherwise the first drawn row is measured. */
  rowHeight?: number;
  /** Until the box has been measured: its largest height. */
  estimatedViewHeight: number;
  /** Changes after which the box is measured again, once their layout has settled. */
  remeasureOn: WatchSource[];
}

/** Until the first drawn row has been measured: a one-line row. */
const ESTIMATED_ROW_HEIGHT = 25;
/**
 * Rows drawn beyond each edge of the view once the box has been measured. Until then only the rows
 * in view are drawn: the first frame of a new table shows sooner, and the rest follow a frame later.
 */
export const OVERSCAN = 10;

/**
 * The rows of a long table near its scrolled view. Bind `scrollBox` as the ref of the scrolling
 * element and `onScroll` to its scroll event; drawn rows carry `data-row` when their height is
 * measured.
 */
export function useRowWindow(options: RowWindowOptions) {
  const scrollBox = ref<HTMLElement | null>(null);
  const scrollTop = ref(0);
  const viewHeight = ref(0);
  const headHeight = ref(0);
  const measuredRowHeight = ref(0);
  const measured = ref(false);
  const frames = useAnimationFrames();

  function measure() {
    const box = scrollBox.value;
    if (!box) return;
    measured.value = true;
    scrollTop.value = box.scrollTop;
    viewHeight.value = box.clientHeight;
    headHeight.value = box.querySelector('thead')?.getBoundingClientRect().height ?? 0;
    if (options.rowHeight !== undefined) return;
    const row = box.querySelector<HTMLElement>('tbody tr[data-row]');
    if (row) measuredRowHeight.value = row.getBoundingClientRect().height;
  }

  function onScroll() {
    frames.cancelAll();
    frames.request(measure);
  }

  // Measured once the first frame is drawn: a measure while mounting would force a layout, and
  // then a second one for the rows it changes, before anything is shown.
  onMounted(() => frames.request(measure));
  watch(options.remeasureOn, () => frames.afterTwo(measure));

  const range = computed<RowWindow>(() =>
    rowWindow({
      count: options.count(),
      rowHeight: options.rowHeight ?? (measuredRowHeight.value || ESTIMATED_ROW_HEIGHT),
      offset: scrollTop.value - headHeight.value,
      viewHeight: viewHeight.value || options.estimatedViewHeight,
      overscan: measured.value ? OVERSCAN : 0,
    }),
  );

  return { scrollBox, onScroll, range };
}
