import { computed, ref, watch, type Ref } from 'vue';
import { usePersistedState } from '../composables/usePersistedState';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { readColumnsPreference, type CollapsedMap } from './resultsView';
import { useResultsColumnsLayout } from './useResultsColumnsLayout';

export interface ResultsStateOptions {
  /** The reply shown; the cards open again whenever it changes. */
  reply?: () => unknown;
  /**
   * The preferred card column count when the caller keeps it (a store); otherwise it is read
   * from and written to the stored preference here.
   */
  preferredColumns?: Ref<number>;
}

/**
 * What a query view keeps for its ResultsViewer: the collapsed cards (bound with
 * v-model:collapsed) and the card columns (v-model:columns, with the options the window allows).
 */
export function useResultsState(options: ResultsStateOptions = {}) {
  const collapsed = ref<CollapsedMap>({});
  const stored = options.preferredColumns
    ? null
    : usePersistedState(STORAGE_KEYS.resultsColumns, readColumnsPreference, 'results');
  if (stored) void stored.load();
  const preferred = computed(() => (options.preferredColumns ? options.preferredColumns.value : stored!.value.value));

  const { allowedColumnOptions, effectiveColumns, showColumnSwitcher } = useResultsColumnsLayout(() => preferred.value);

  const columns = computed<number>({
    get: () => effectiveColumns.value,
    set: (n) => {
      if (options.preferredColumns) options.preferredColumns.value = n;
      else void stored!.set(n);
    },
  });

  function resetCards() {
    collapsed.value = {};
  }

  if (options.reply) watch(options.reply, resetCards);

  return { collapsed, columns, allowedColumnOptions, showColumnSwitcher, resetCards };
}
