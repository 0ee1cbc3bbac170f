import { defineStore, getActivePinia, skipHydrate } from 'pinia';
import { computed, ref, shallowRef, watch } from 'vue';
import { appDateTimeText } from '../composables/dateTimeText';
import { getPlatformContext } from '../platform/platformContext';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { INVALID_CLUSTER_RESPONSE, errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath } from '../servers/hostText';
import { useConnectionStore } from '../servers/useConnectionStore';
import { addHistoryEntry, type ConstructorHistoryEntry } from '../history/queryHistory';
import { allCardsCollapsed, readColumnsPreference, toggledCard, type CollapsedMap } from '../results/resultsView';
import { catalogHasName, filterAliasGroups, filterIndexEntries, isRecord } from './indexCatalog';
import { resolveNestedPaths } from './fieldMappings';
import { resolveSortNestedPaths } from './sortFields';
import { buildCurlCommand, buildSearchBody, buildSearchPath, hitsTotalOf, prettyJsonText } from './queryBuilders';
import {
  MAX_SORT_ROWS,
  createDefaultFilterRow,
  createDefaultQuery,
  createDefaultSortRow,
  normalizeSourceFields,
  readFilterRow,
  readSortRows,
  type ConstructorQuery,
  type FilterRow,
  type SortOrder,
} from './queryModel';
import { useClusterDataStore } from './useClusterDataStore';
import type { MessageKey } from '../i18n/messageKeys';
import type { IndexesShowMode } from './indexCatalog';

/** Page count of a total at a page size; 0 when there is no total or the size gives no pages. */
export function pageCount(total: number | null, size: number): number {
  if (!total || !(size > 0)) return 0;
  return Math.ceil(total / size);
}

/** The page one step of the pager leads to; null below page 1 or past the last page of a known total. */
export function steppedPage(page: number, delta: number, total: number | null, size: number): number | null {
  const target = page + delta;
  if (target < 1) return null;
  if (total && target > pageCount(total, size)) return null;
  return target;
}

const STORE_ID = 'constructor';

/** The query the constructor composes, its search and results, and view state that outlives the view. */
const defineConstructorStore = defineStore(STORE_ID, () => {
  const clusterData = useClusterDataStore();
  const connection = useConnectionStore();

  const query = skipHydrate(ref<ConstructorQuery>(createDefaultQuery()));
  const indexesShowMode = skipHydrate(ref<IndexesShowMode>('groupByAlias'));
  const resultsColumns = skipHydrate(ref(1));
  const showIndexVariants = skipHydrate(ref(false));
  const showQueryPreview = skipHydrate(ref(false));
  const searching = skipHydrate(ref(false));
  // Replies can be large: kept as they came, without deep reactivity.
  const searchHits = skipHydrate(shallowRef<unknown[]>([]));
  const resultData = skipHydrate(shallowRef<unknown>(undefined));
  /** The search that produced the shown reply (path after the host and body), for exporting it whole. */
  const resultRequest = skipHydrate(shallowRef<{ path: string; body: string } | null>(null));
  const resultsTotal = skipHydrate(ref<number | null>(null));
  /** When the last successful reply came (milliseconds since 1970); shown in the app's language. */
  const resultsAt = skipHydrate(ref<number | null>(null));
  const resultsTime = computed(() => (resultsAt.value === null ? null : appDateTimeText(resultsAt.value)));
  const resultErrorKey = skipHydrate(ref<MessageKey | null>(null));
  const resultErrorDetail = skipHydrate(ref<string | null>(null));
  const collapsedResults = skipHydrate(ref<CollapsedMap>({}));

  // Searches may overlap (the page controls stay active): a reply is shown only while no newer
  // search, clearing or restore has happened since its search started.
  let resultsEpoch = 0;
  let searchingOwner = 0;

  const indexSelected = computed(() => query.value.index.trim() !== '');
  const indexExists = computed(() => catalogHasName(clusterData.catalog, query.value.index));
  const canShowIndexes = computed(() => showIndexVariants.value || !indexExists.value);
  const totalPages = computed(() => pageCount(resultsTotal.value, query.value.size));
  const canPageBack = computed(() => steppedPage(query.value.page, -1, resultsTotal.value, query.value.size) !== null);
  const canPageForward = computed(() => steppedPage(query.value.page, 1, resultsTotal.value, query.value.size) !== null);
  const filteredIndexes = computed(() => filterIndexEntries(clusterData.indexes, query.value.index));
  const filteredAliases = computed(() => filterAliasGroups(clusterData.aliases, query.value.index));
  const queryPreviewCurl = computed(() => {
    const parts = query.value.parts.map((row) => ({ ...row }));
    resolveNestedPaths(parts, fieldsOfCurrentIndex());
    const sort = query.value.sort.map((row) => ({ ...row }));
    resolveSortNestedPaths(sort, fieldsOfCurrentIndex());
    return buildCurlCommand(connection.host, { ...query.value, parts, sort });
  });

  /** The field list when it belongs to the index; rows keep their paths otherwise. */
  function fieldsOfIndex(indexText: string) {
    return clusterData.loadedMappingFor === indexText.trim() ? clusterData.fieldsMap : [];
  }

  function fieldsOfCurrentIndex() {
    return fieldsOfIndex(query.value.index);
  }

  function resetPage() {
    query.value.page = 1;
  }

  function loadMappingIfKnown(indexText = query.value.index): Promise<void> {
    const index = indexText.trim();
    if (index && catalogHasName(clusterData.catalog, index)) return clusterData.loadMapping(index);
    return Promise.resolve();
  }

  watch(
    () => query.value.index,
    (index) => {
      resetPage();
      if (!index.trim()) clusterData.clearMapping();
      else void loadMappingIfKnown();
    },
    { flush: 'sync' },
  );
  // A new catalog (after connecting, maybe to another cluster) brings the field list back.
  watch(() => clusterData.catalog, () => void loadMappingIfKnown());
  // Nested-path badges follow the field list as soon as it arrives.
  watch(
    () => clusterData.fieldsMap,
    () => {
      resolveNestedPaths(query.value.parts, fieldsOfCurrentIndex());
      resolveSortNestedPaths(query.value.sort, fieldsOfCurrentIndex());
    },
  );

  function getQuery(): ConstructorQuery {
    return query.value;
  }

  function setIndex(name: string) {
    query.value.index = name;
    resetPage();
    showIndexVariants.value = false;
    void clusterData.loadMapping(name);
  }

  function clearResults() {
    resultsEpoch += 1;
    clearResultValues();
    resultErrorKey.value = null;
    resultErrorDetail.value = null;
    collapsedResults.value = {};
    searching.value = false;
  }

  function clearResultValues() {
    resultRequest.value = null;
    searchHits.value = [];
    resultData.value = undefined;
    resultsTotal.value = null;
    resultsAt.value = null;
  }

  function clearIndex() {
    query.value.index = '';
    query.value.parts = [];
    query.value.sourceFields = [];
    query.value.sort = [];
    resetPage();
    showIndexVariants.value = true;
    clearResults();
    showQueryPreview.value = false;
    clusterData.clearMapping();
  }

  function onIndexFocus() {
    showIndexVariants.value = true;
  }

  function onIndexBlur() {
    showIndexVariants.value = false;
  }

  function addFilter() {
    const row = createDefaultFilterRow();
    if (clusterData.indexTypes.length === 1) row.type = clusterData.indexTypes[0];
    query.value.parts.push(row);
    resetPage();
  }

  function removeFilter(position: number) {
    if (position >= 0 && position < query.value.parts.length) query.value.parts.splice(position, 1);
    resetPage();
  }

  function clearFilters() {
    query.value.parts = [];
    resetPage();
  }

  function onPartsChanged() {
    resetPage();
  }

  function addSort() {
    if (query.value.sort.length >= MAX_SORT_ROWS) return;
    query.value.sort.push(createDefaultSortRow());
    resetPage();
  }

  function removeSort(position: number) {
    if (position >= 0 && position < query.value.sort.length) query.value.sort.splice(position, 1);
    resetPage();
  }

  function onSortChanged() {
    resetPage();
  }

  /** Sorts the search by one field alone (a results-table header asked for it) and runs it again. */
  async function sortOnCluster(field: string, order: SortOrder): Promise<void> {
    const name = field.trim();
    if (!name) return;
    query.value.sort = [{ ...createDefaultSortRow(name), order }];
    resetPage();
    await search();
  }

  function onPartTypeChange(row: FilterRow) {
    resetPage();
    if (row.field.trim()) void loadMappingIfKnown();
  }

  function addSourceField(name: string) {
    const field = name.trim();
    if (!field || query.value.sourceFields.includes(field)) return;
    query.value.sourceFields.push(field);
    resetPage();
  }

  function removeSourceField(position: number) {
    const list = query.value.sourceFields;
    if (list.length === 0) return;
    if (position >= 0 && position < list.length) list.splice(position, 1);
    resetPage();
  }

  function replaceSourceField(position: number, name: string) {
    const field = name.trim();
    const list = query.value.sourceFields;
    if (!field || list.length === 0 || position < 0 || position >= list.length) return;
    const other = list.findIndex((entry, i) => i !== position && entry === field);
    if (other >= 0) list.splice(position, 1);
    else list[position] = field;
    resetPage();
  }

  function clearSourceFields() {
    query.value.sourceFields = [];
    resetPage();
  }

  function onSourceFieldsChanged() {
    resetPage();
  }

  function snapshotOf(q: ConstructorQuery): ConstructorQuery {
    return { ...q, parts: q.parts.map((row) => ({ ...row })), sourceFields: [...q.sourceFields], sort: q.sort.map((row) => ({ ...row })) };
  }

  function historyEntryOf(q: ConstructorQuery): ConstructorHistoryEntry {
    return {
      type: 'constructor',
      index: q.index,
      size: q.size,
      page: 1,
      parts: q.parts.map((row) => readFilterRow(row)!),
      sourceFields: normalizeSourceFields(q.sourceFields),
      sort: readSortRows(q.sort),
    };
  }

  async function search(): Promise<void> {
    if (connection.status !== 'connected') {
      resultErrorKey.value = 'connection.notConnected';
      resultErrorDetail.value = null;
      return;
    }
    // Path, body and history entry all come from the form as it was when Search was pressed,
    // though edits may land while the mapping loads.
    const form = snapshotOf(query.value);
    const host = connection.host;
    const path = buildSearchPath(form);
    if (path === null) {
      resultErrorKey.value = 'constructor.selectIndex';
      resultErrorDetail.value = null;
      return;
    }
    const epoch = ++resultsEpoch;
    await loadMappingIfKnown(form.index);
    if (epoch !== resultsEpoch) return;
    resolveNestedPaths(form.parts, fieldsOfIndex(form.index));
    resolveNestedPaths(query.value.parts, fieldsOfCurrentIndex());
    resolveSortNestedPaths(form.sort, fieldsOfIndex(form.index));
    resolveSortNestedPaths(query.value.sort, fieldsOfCurrentIndex());

    searching.value = true;
    searchingOwner = epoch;
    resultErrorKey.value = null;
    resultErrorDetail.value = null;
    clearResultValues();
    const body = JSON.stringify(buildSearchBody(form));
    const entry = historyEntryOf(form);
    try {
      const response = await connection.authenticatedHttp.request({
        url: joinHostPath(host, path),
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body,
      });
      if (epoch !== resultsEpoch) return;
      if (!response.ok) {
        const errorText = response.rawText.trim() ? response.rawText : `HTTP ${response.status}`;
        resultErrorDetail.value = prettyJsonText(errorText) || errorText;
        return;
      }
      const reply = response.data;
      if (!isRecord(reply)) throw new Error(INVALID_CLUSTER_RESPONSE);
      const hits = isRecord(reply.hits) ? reply.hits : {};
      searchHits.value = Array.isArray(hits.hits) ? hits.hits : [];
      resultData.value = reply;
      resultsTotal.value = hitsTotalOf(hits.total);
      resultsAt.value = Date.now();
      resultRequest.value = { path, body };
      collapsedResults.value = {};
      await addHistoryEntry(getPlatformContext().storage, host, entry);
    } catch (error) {
      if (epoch !== resultsEpoch) return;
      resultErrorKey.value = 'constructor.searchFailed';
      resultErrorDetail.value = errorMessageOf(error);
      clearResultValues();
    } finally {
      if (searchingOwner === epoch) searching.value = false;
    }
  }

  async function changePage(delta: number): Promise<void> {
    const target = steppedPage(query.value.page, delta, resultsTotal.value, query.value.size);
    if (target === null) return;
    query.value.page = target;
    await search();
  }

  function restoreFromHistory(entry: ConstructorHistoryEntry) {
    query.value.size = entry.size;
    query.value.page = entry.page;
    query.value.parts = (Array.isArray(entry.parts) ? entry.parts : []).map(readFilterRow).filter((row): row is FilterRow => row !== null);
    query.value.sourceFields = normalizeSourceFields(entry.sourceFields);
    query.value.sort = readSortRows(entry.sort);
    // Last, so that the index watcher resets the page when the index changes, as for any edit.
    query.value.index = entry.index;
    resultsEpoch += 1;
    clearResultValues();
    resultErrorKey.value = null;
    resultErrorDetail.value = null;
    collapsedResults.value = {};
    showQueryPreview.value = false;
  }

  function toggleResultCollapsed(position: number) {
    collapsedResults.value = toggledCard(collapsedResults.value, position);
  }

  function collapseAllResults() {
    collapsedResults.value = allCardsCollapsed(searchHits.value.length);
  }

  function expandAllResults() {
    collapsedResults.value = {};
  }

  const columnsPreference = persistedValue(STORAGE_KEYS.resultsColumns, readColumnsPreference, 'constructor');

  async function loadResultsColumns(): Promise<void> {
    resultsColumns.value = await columnsPreference.load();
  }

  /** Shows the count at once; a refused write keeps it for the session and is announced to the user. */
  async function setResultsColumns(n: number): Promise<void> {
    resultsColumns.value = n;
    await columnsPreference.save(n);
  }

  return {
    query,
    indexesShowMode,
    resultsColumns,
    showIndexVariants,
    showQueryPreview,
    searching,
    searchHits,
    resultData,
    resultRequest,
    resultsTotal,
    resultsAt,
    resultsTime,
    resultErrorKey,
    resultErrorDetail,
    collapsedResults,
    indexSelected,
    indexExists,
    canShowIndexes,
    totalPages,
    canPageBack,
    canPageForward,
    filteredIndexes,
    filteredAliases,
    queryPreviewCurl,
    getQuery,
    setIndex,
    clearIndex,
    clearResults,
    onIndexFocus,
    onIndexBlur,
    addFilter,
    removeFilter,
    clearFilters,
    onPartsChanged,
    onPartTypeChange,
    addSort,
    removeSort,
    onSortChanged,
    sortOnCluster,
    addSourceField,
    removeSourceField,
    replaceSourceField,
    clearSourceFields,
    onSourceFieldsChanged,
    search,
    changePage,
    restoreFromHistory,
    toggleResultCollapsed,
    collapseAllResults,
    expandAllResults,
    loadResultsColumns,
    setResultsColumns,
  };
});

/**
 * Pinia keeps each store's state under its id in a plain object, where "constructor" is
 * inherited from Object: Pinia would take that for saved state to hydrate from and write the
 * store's refs onto Object itself. An own, empty slot and refs that skip hydration avoid both.
 */
export function useConstructorStore(): ReturnType<typeof defineConstructorStore> {
  const states = getActivePinia()?.state.value;
  if (states && !Object.hasOwn(states, STORE_ID)) states[STORE_ID] = {};
  return defineConstructorStore();
}
