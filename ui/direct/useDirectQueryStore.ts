import { defineStore } from 'pinia';
import { computed, hasInjectionContext, inject, ref, shallowRef } from 'vue';
import { routerKey } from 'vue-router';
import { appDateTimeText } from '../composables/dateTimeText';
import { catalogHasName, filterAliasGroups, filterIndexEntries } from '../constructor/indexCatalog';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import type { IndexesShowMode } from '../constructor/indexCatalog';
import { addHistoryEntry, loadHistory } from '../history/queryHistory';
import { getPlatformContext } from '../platform/platformContext';
import { textOfReply } from '../results/replyText';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { errorMessageOf } from '../servers/clusterConnection';
import { useConnectionStore } from '../servers/useConnectionStore';
import {
  INDEX_VARIABLE,
  bodyJsonError,
  copyDirectRequest,
  directCurlText,
  directFullUrl,
  directRequestTarget,
  emptyDirectRequest,
  expandedBody,
  expandedUrl,
  prettyJsonText,
  readDirectRequest,
  type DirectRequest,
  type DirectRequestTarget,
} from './directRequest';
import { isReadOnlyRequest } from './readOnlyRequest';
import { builtinTemplates, readUserTemplates, type QueryTemplate } from './queryTemplates';
import type { MessageKey } from '../i18n/messageKeys';
import { RequestCancelledError } from '../platform/httpFailures';
import { replyFacts, type ReplyFacts } from './replyFacts';

export type EditorTab = 'editor' | 'viewer' | 'hide';
/** Asks whether to send the DELETE to this host and path; true to go on. */
export type ConfirmDelete = (target: DirectRequestTarget) => Promise<boolean>;

export const INDEX_BLUR_DELAY_MS = 150;
const SEARCH_TEMPLATE_ID = 0;


function requestDiffers(a: DirectRequest, b: DirectRequest): boolean {
  if (
    a.direct_query_type !== b.direct_query_type ||
    a.direct_url !== b.direct_url ||
    a.direct_query !== b.direct_query ||
    a.direct_index !== b.direct_index ||
    a.direct_query_variables.length !== b.direct_query_variables.length
  ) {
    return true;
  }
  return a.direct_query_variables.some((v, i) => v.name !== b.direct_query_variables[i].name || v.value !== b.direct_query_variables[i].value);
}

/** The request being edited in the direct query view, its templates and its last result. */
export const useDirectQueryStore = defineStore('direct-query', () => {
  // Inside the app the router is provided; a store made outside one (unit tests) has none.
  const router = hasInjectionContext() ? inject(routerKey, null) : null;
  const connection = useConnectionStore();
  const clusterData = useClusterDataStore();

  const query = ref<DirectRequest>(emptyDirectRequest());
  const editorTab = ref<EditorTab>('editor');
  const activeTemplate = ref<QueryTemplate | null>(null);
  const selectedTemplateName = ref<string | null>(null);
  const selectedTemplateId = ref<number | null>(null);
  const userTemplates = ref<QueryTemplate[]>([]);
  const defaultTemplates = ref<QueryTemplate[]>(builtinTemplates());
  const indexesShowMode = ref<IndexesShowMode>('groupByAlias');
  const showIndexVariants = ref(false);
  const executing = ref(false);
  // Shallow: a reply of many megabytes is shown, never edited, so it needs no deep reactivity.
  const resultData = shallowRef<unknown>(null);
  /** The request that produced the shown reply (path after the host and body), for exporting a search whole. */
  const resultRequest = shallowRef<{ path: string; body: string | null } | null>(null);
  /** The reply's text when its body is not JSON: shown as text, never read as JSON. */
  const resultText = shallowRef<string | null>(null);
  const resultErrorKey = ref<MessageKey | null>(null);
  const resultErrorDetail = ref<string | null>(null);
  const resultTime = ref<string | null>(null);
  /** Status, time and size of the last reply, ok or not; none before one arrived. */
  const resultFacts = shallowRef<ReplyFacts | null>(null);
  /** The last reply's text as it came, for copying. */
  const resultRawText = shallowRef<string | null>(null);
  /** Why the last write of the user templates failed; none after a successful one. */
  const templatesStorageError = ref<string | null>(null);

  // Each run takes a number; only the newest run (and nothing after clearResults) may write
  // the result fields, so a slow earlier run never overwrites a later one's result.
  let runNumber = 0;
  let running: AbortController | null = null;
  let blurTimer: ReturnType<typeof setTimeout> | null = null;

  const isUserTemplateActive = computed(() => activeTemplate.value?.group === 'my');
  const hasUserTemplateChanges = computed(
    () => isUserTemplateActive.value && requestDiffers(query.value, activeTemplate.value!.query),
  );
  const queryPreviewCurl = computed(() => directCurlText(connection.host, query.value));
  const bodyJsonErrorDetail = computed(() => bodyJsonError(query.value.direct_query));
  const hasIndexVariable = computed(() => query.value.direct_query_variables.some((v) => v.name.trim() === INDEX_VARIABLE));
  const catalog = computed(() => ({ indexes: clusterData.indexes, aliases: clusterData.aliases }));
  const indexExists = computed(() => catalogHasName(catalog.value, query.value.direct_index));
  const canShowIndexes = computed(() => showIndexVariants.value || (hasIndexVariable.value && !indexExists.value));
  const filteredIndexes = computed(() => filterIndexEntries(clusterData.indexes, query.value.direct_index));
  const filteredAliases = computed(() => filterAliasGroups(clusterData.aliases, query.value.direct_index));

  function getQuery(): DirectRequest {
    return query.value;
  }

  function setActive(template: QueryTemplate | null) {
    activeTemplate.value = template;
    selectedTemplateName.value = template?.name ?? null;
    selectedTemplateId.value = template?.id ?? null;
  }

  const storedTemplates = persistedValue(STORAGE_KEYS.queryTemplates, readUserTemplates, 'direct', {
    onWriteFailed: (error) => {
      templatesStorageError.value = errorMessageOf(error) ?? 'Storage write failed';
    },
  });

  async function loadUserTemplates(): Promise<void> {
    userTemplates.value = await storedTemplates.load();
  }

  /** Writes the list; the store keeps its previous list when the write fails. */
  async function writeUserTemplates(list: QueryTemplate[]): Promise<boolean> {
    if (!(await storedTemplates.save(list))) return false;
    templatesStorageError.value = null;
    userTemplates.value = list;
    return true;
  }

  async function saveUserTemplate(name: string, mode: 'new' | 'edit'): Promise<boolean> {
    templatesStorageError.value = null;
    const trimmed = name.trim();
    if (!trimmed) return false;
    const snapshot = copyDirectRequest(query.value);
    const list = [...userTemplates.value];
    let record: QueryTemplate;
    if (mode === 'edit' && isUserTemplateActive.value) {
      record = { id: activeTemplate.value!.id, name: trimmed, group: 'my', query: snapshot };
      const at = list.findIndex((t) => t.id === record.id);
      if (at === -1) list.push(record);
      else list[at] = record;
    } else {
      record = { id: Date.now(), name: trimmed, group: 'my', query: snapshot };
      list.push(record);
    }
    if (!(await writeUserTemplates(list))) return false;
    setActive({ ...record, query: copyDirectRequest(snapshot) });
    return true;
  }

  async function deleteActiveUserTemplate(): Promise<boolean> {
    templatesStorageError.value = null;
    if (!isUserTemplateActive.value) return false;
    const id = activeTemplate.value!.id;
    if (!(await writeUserTemplates(userTemplates.value.filter((t) => t.id !== id)))) return false;
    setActive(null);
    return true;
  }

  function applyTemplate(template: QueryTemplate): void {
    const snapshot = copyDirectRequest(template.query);
    query.value = copyDirectRequest(template.query);
    setActive({ id: template.id, name: template.name, group: template.group, query: snapshot });
    editorTab.value = 'hide';
    endHistoryWalk();
    // Another request is on screen: a run still outstanding neither shows its reply nor keeps
    // the view busy.
    clearResults();
  }

  function restoreFromHistory(entry: unknown): void {
    query.value = readDirectRequest(entry);
    endHistoryWalk();
    editorTab.value = query.value.direct_query_variables.length > 0 ? 'hide' : 'editor';
    setActive(null);
    clearResults();
  }

  function addVariable(): void {
    query.value.direct_query_variables.push({ name: '', value: '' });
  }

  function hasVariableName(name: string): boolean {
    const trimmed = name.trim();
    return trimmed !== '' && query.value.direct_query_variables.some((v) => v.name.trim() === trimmed);
  }

  function ensureVariable(name: string): void {
    const trimmed = name.trim();
    if (!trimmed || hasVariableName(trimmed)) return;
    query.value.direct_query_variables.push({ name: trimmed, value: '' });
  }

  function insertVariableToken(field: 'url' | 'body', name: string, start: number, end: number): void {
    const trimmed = name.trim();
    if (!trimmed) return;
    ensureVariable(trimmed);
    const key = field === 'url' ? 'direct_url' : 'direct_query';
    const current = query.value[key];
    query.value[key] = `${current.slice(0, start)}<${trimmed}>${current.slice(end)}`;
  }

  function removeVariable(position: number): void {
    query.value.direct_query_variables.splice(position, 1);
  }

  function setDirectIndex(value: string): void {
    query.value.direct_index = value;
    showIndexVariants.value = false;
  }

  function onIndexFocus(): void {
    if (blurTimer) clearTimeout(blurTimer);
    blurTimer = null;
    showIndexVariants.value = true;
  }

  function onIndexBlur(): void {
    if (blurTimer) clearTimeout(blurTimer);
    blurTimer = setTimeout(() => {
      blurTimer = null;
      showIndexVariants.value = false;
    }, INDEX_BLUR_DELAY_MS);
  }

  function prettyBodyIfValid(): void {
    const pretty = prettyJsonText(query.value.direct_query);
    if (pretty !== null) query.value.direct_query = pretty;
  }

  /** Empties the result and ends the busy state; a run still outstanding loses its say. */
  function clearResults(): void {
    runNumber++;
    resultRequest.value = null;
    resultFacts.value = null;
    resultRawText.value = null;
    resultData.value = null;
    resultText.value = null;
    resultErrorKey.value = null;
    resultErrorDetail.value = null;
    resultTime.value = null;
    executing.value = false;
  }

  function fail(key: MessageKey, detail: string | null = null) {
    resultRequest.value = null;
    resultData.value = null;
    resultFacts.value = null;
    resultRawText.value = null;
    resultText.value = null;
    resultTime.value = null;
    resultErrorKey.value = key;
    resultErrorDetail.value = detail;
  }

  /** A run refused before sending is the newest outcome: a run still outstanding loses its say. */
  function refuse(key: MessageKey) {
    runNumber++;
    executing.value = false;
    fail(key);
  }

  function bodyOrNothing(body: ReturnType<typeof expandedBody>): string | undefined {
    return body.ok && body.body !== null ? body.body : undefined;
  }

  async function exec(confirmDelete?: ConfirmDelete): Promise<void> {
    if (connection.status !== 'connected') return refuse('connection.notConnected');
    if (!expandedUrl(query.value)) return refuse('direct.urlRequired');
    const request = copyDirectRequest(query.value);
    const host = connection.host;
    // Refused at once on a read-only host, before a question about a request that cannot go.
    const readOnlyRefusal = connection.readOnlyRefusal({
      url: directFullUrl(host, request),
      method: request.direct_query_type,
      body: bodyOrNothing(expandedBody(request)),
    });
    if (readOnlyRefusal !== null) {
      refuse('direct.execFailed');
      resultErrorDetail.value = readOnlyRefusal;
      return;
    }
    if (request.direct_query_type === 'DELETE' && confirmDelete) {
      const asked = runNumber;
      if ((await confirmDelete(directRequestTarget(host, request))) !== true) return;
      // The answer is about the request and host named in the question: when the screen moved on
      // meanwhile (another request, another cluster), nothing is sent.
      if (asked !== runNumber || connection.host !== host || connection.status !== 'connected') return;
    }
    const body = expandedBody(request);
    if (!body.ok) return refuse('direct.invalidJson');
    const sentBody = ['GET', 'HEAD', 'DELETE'].includes(request.direct_query_type) ? null : body.body;

    const run = ++runNumber;
    const current = () => run === runNumber;
    const controller = new AbortController();
    running = controller;
    executing.value = true;
    resultRequest.value = null;
    resultFacts.value = null;
    resultRawText.value = null;
    resultData.value = null;
    resultText.value = null;
    resultTime.value = null;
    resultErrorKey.value = null;
    resultErrorDetail.value = null;
    const started = performance.now();
    try {
      const response = await connection.authenticatedHttp.request({
        url: directFullUrl(host, request),
        method: request.direct_query_type,
        headers: sentBody === null ? {} : { 'Content-Type': 'application/json' },
        body: sentBody ?? undefined,
        signal: controller.signal,
      });
      const facts = replyFacts(response, performance.now() - started);
      if (!response.ok) {
        if (!current()) return;
        // Whitespace-only text pretty-prints to an empty detail, so the key's message shows.
        const detail = response.rawText === '' ? `HTTP ${response.status}` : response.rawText;
        fail('direct.execFailed', prettyJsonText(detail) ?? detail);
        resultFacts.value = facts;
        resultRawText.value = response.rawText;
        return;
      }
      clusterData.loadIndexes().catch((error: unknown) => console.warn('[direct] catalog reload failed', error));
      await addHistoryEntry(getPlatformContext().storage, host, { type: 'direct', ...copyDirectRequest(request) });
      if (!current()) return;
      resultErrorKey.value = null;
      resultErrorDetail.value = null;
      resultData.value = response.rawText === '' ? null : response.data;
      resultRequest.value = { path: directRequestTarget(host, request).path, body: sentBody };
      resultText.value = textOfReply(response);
      resultTime.value = appDateTimeText();
      resultFacts.value = facts;
      resultRawText.value = response.rawText;
    } catch (error) {
      if (!current()) return;
      if (error instanceof RequestCancelledError && controller.signal.aborted) fail('direct.cancelled');
      else fail('direct.execFailed', errorMessageOf(error));
    } finally {
      if (running === controller) running = null;
      if (current()) executing.value = false;
    }
  }

  // Ctrl+Up/Down in the editor: -1 is the request being written (kept as the draft while walking),
  // 0 the newest direct entry of this host's history, 1 the one before it, and so on.
  let historyPosition = -1;
  let historyDraft: DirectRequest | null = null;
  let walkNumber = 0;

  /** Puts the next older (-1) or newer (+1) direct request of this host's history into the editor. */
  async function walkHistory(step: -1 | 1): Promise<boolean> {
    const walk = ++walkNumber;
    const entries = (await loadHistory(getPlatformContext().storage, connection.host)).filter((e) => e.type === 'direct');
    if (walk !== walkNumber) return false;
    const next = Math.min(entries.length - 1, Math.max(-1, historyPosition - step));
    if (next === historyPosition) return false;
    if (historyPosition === -1) historyDraft = copyDirectRequest(query.value);
    historyPosition = next;
    query.value = next === -1 ? (historyDraft ?? emptyDirectRequest()) : readDirectRequest(entries[next]);
    if (next === -1) historyDraft = null;
    setActive(null);
    return true;
  }

  /** The walk starts again from the newest entry (the request was edited or another was put in). */
  function endHistoryWalk(): void {
    historyPosition = -1;
    historyDraft = null;
  }

  /** Stops the running request: the host drops the transfer and the run ends as cancelled. */
  function cancel(): void {
    running?.abort();
  }

  /**
   * Runs the request on screen without the person asking (a restore at start-up, a switch of
   * cluster, a history entry): only a request that reads is sent; any other stays on screen and
   * waits for Exec. True when it was run.
   */
  async function execIfReadOnly(): Promise<boolean> {
    if (!isReadOnlyRequest(query.value)) return false;
    await exec();
    return true;
  }

  async function openIndexInDirectQuery(index: string): Promise<void> {
    const q = query.value;
    const usesIndex =
      q.direct_url.includes('<index>') || q.direct_query.includes('<index>') || hasIndexVariable.value;
    if (!usesIndex) applyTemplate(builtinTemplates()[SEARCH_TEMPLATE_ID]);
    else clearResults();
    setDirectIndex(index);
    await router?.push({ name: 'direct' });
  }

  return {
    query,
    editorTab,
    activeTemplate,
    selectedTemplateName,
    selectedTemplateId,
    userTemplates,
    defaultTemplates,
    indexesShowMode,
    showIndexVariants,
    executing,
    resultData,
    resultRequest,
    resultText,
    resultErrorKey,
    resultErrorDetail,
    resultTime,
    resultFacts,
    resultRawText,
    templatesStorageError,
    isUserTemplateActive,
    hasUserTemplateChanges,
    queryPreviewCurl,
    bodyJsonErrorDetail,
    hasIndexVariable,
    indexExists,
    canShowIndexes,
    filteredIndexes,
    filteredAliases,
    getQuery,
    loadUserTemplates,
    saveUserTemplate,
    deleteActiveUserTemplate,
    applyTemplate,
    restoreFromHistory,
    addVariable,
    ensureVariable,
    hasVariableName,
    insertVariableToken,
    removeVariable,
    setDirectIndex,
    onIndexFocus,
    onIndexBlur,
    prettyBodyIfValid,
    clearResults,
    exec,
    cancel,
    walkHistory,
    endHistoryWalk,
    execIfReadOnly,
    openIndexInDirectQuery,
  };
});
