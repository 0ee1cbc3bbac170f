import { computed, onBeforeUnmount, onMounted, ref } from 'vue';

const ALL_OPTIONS = [1, 2, 3] as const;

/** The most card columns a window of this inner width allows. */
export function maxColumnsForWidth(width: number): number {
  if (width <= 640) return 1;
  if (width <= 900) return 2;
  return 3;
}

/** Card column options and the count in effect, following the window width while the view lives. */
export function useResultsColumnsLayout(preferredColumns: () => number) {
  const width = ref(typeof window === 'undefined' ? 1280 : window.innerWidth);
  const onResize = () => {
    width.value = window.innerWidth;
  };
  onMounted(() => {
    onResize();
    window.addEventListener('resize', onResize);
  });
  onBeforeUnmount(() => window.removeEventListener('resize', onResize));

  const maxColumns = computed(() => maxColumnsForWidth(width.value));
  const allowedColumnOptions = computed(() => ALL_OPTIONS.filter((n) => n <= maxColumns.value));
  const effectiveColumns = computed(() => {
    const preferred = Math.max(1, Math.floor(Number(preferredColumns()) || 1));
    return Math.min(preferred, maxColumns.value);
  });
  const showColumnSwitcher = computed(() => allowedColumnOptions.value.length > 1);
  return { allowedColumnOptions, effectiveColumns, showColumnSwitcher };
}
