import { computed } from 'vue';
import { ONE_CARD_COLUMN_MAX, TWO_CARD_COLUMNS_MAX } from '../composables/breakpoints';
import { useWindowWidth } from '../composables/useWindowWidth';

const ALL_OPTIONS = [1, 2, 3] as const;

/** The most card columns a window of this inner width allows. */
export function maxColumnsForWidth(width: number): number {
  if (width <= ONE_CARD_COLUMN_MAX) return 1;
  if (width <= TWO_CARD_COLUMNS_MAX) return 2;
  return 3;
}

/** Card column options and the count in effect, following the window width while the view lives. */
export function useResultsColumnsLayout(preferredColumns: () => number) {
  const width = useWindowWidth();
  const maxColumns = computed(() => maxColumnsForWidth(width.value));
  const allowedColumnOptions = computed(() => ALL_OPTIONS.filter((n) => n <= maxColumns.value));
  const effectiveColumns = computed(() => {
    const preferred = Math.max(1, Math.floor(Number(preferredColumns()) || 1));
    return Math.min(preferred, maxColumns.value);
  });
  const showColumnSwitcher = computed(() => allowedColumnOptions.value.length > 1);
  return { allowedColumnOptions, effectiveColumns, showColumnSwitcher };
}
