// The Indexes view's data and actions. Loading and refreshing only read; every request that
// changes data is sent from an action the person has just taken.
import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { prettyJsonText } from '../direct/directRequest';
import type { HttpResponse } from '../platform/types';
import { errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath } from '../servers/hostText';
import { useConnectionStore } from '../servers/useConnectionStore';
import { actionRequests, aliasRequest, createIndexRequest, type AliasChange, type CreateIndexInput, type IndexAction, type PlannedRequest } from './indexActions';
import { indexMatcher } from './indexMatch';
import {
  CAT_ALIASES_PATH,
  DATA_STREAMS_PATH,
  catIndicesPath,
  isSystemName,
  joinIndexRows,
  parseCatAliases,
  parseCatIndices,
  parseDataStreams,
  type IndexRow,
} from './indexRows';
import { DEFAULT_SORT, nextSort, sortIndexRows, type IndexColumn, type IndexSort } from './indexSort';

/** The outcome of the last action: the cluster's answers, or its refusal. */
export interface ActionOutcome {
  ok: boolean;
  /** What was done, for the message: the action and how many indexes. */
  action: IndexAction | 'create' | 'alias';
  count: number;
  /** The answers (or the failure) as text. */
  detail: string;
}

export type CreateProblem = 'name' | 'shards' | 'replicas' | 'body';

/** The reply's text for the screen: pretty when it is JSON. */
function replyText(response: HttpResponse): string {
  if (response.rawText === '') return `HTTP ${response.status}`;
  return prettyJsonText(response.rawText) ?? response.rawText;
}

export const useIndexesStore = defineStore('indexes', () => {
  const connection = useConnectionStore();

  // Up to tens of thousands of rows: replaced whole, never changed in place.
  const rows = shallowRef<IndexRow[]>([]);
  const loaded = ref(false);
  const loading = ref(false);
  const loadError = ref<string | null>(null);
  const filter = ref('');
  const sort = ref<IndexSort>(DEFAULT_SORT);
  const includeHidden = ref(false);
  const selected = ref<ReadonlySet<string>>(new Set());
  const busy = ref(false);
  const outcome = shallowRef<ActionOutcome | null>(null);
  /** Seconds between automatic refreshes; 0 is off, as it starts. */
  const autoRefreshSec = ref(0);
  let loadNumber = 0;
  let autoTimer: ReturnType<typeof setInterval> | null = null;

  const sortedRows = computed(() => sortIndexRows(rows.value, sort.value));
  const shownRows = computed(() => {
    const matches = indexMatcher(filter.value);
    const all = includeHidden.value;
    return sortedRows.value.filter((row) => (all || !isSystemName(row.name)) && matches(row.name));
  });
  const rowsByName = computed(() => new Map(rows.value.map((row) => [row.name, row])));
  const selectedRows = computed(() => (selected.value.size === 0 ? [] : rows.value.filter((row) => selected.value.has(row.name))));

  function get(path: string): Promise<HttpResponse> {
    return connection.authenticatedHttp.request({ url: joinHostPath(connection.host, path), method: 'GET' });
  }

  async function load(): Promise<void> {
    if (connection.status !== 'connected') return;
    const own = ++loadNumber;
    const host = connection.host;
    const current = () => own === loadNumber && host === connection.host;
    loading.value = true;
    try {
      const [indices, aliases, streams] = await Promise.all([
        get(catIndicesPath(includeHidden.value)),
        get(CAT_ALIASES_PATH).catch(() => null),
        // Clusters without data streams answer 404 or 400: none.
        get(DATA_STREAMS_PATH).catch(() => null),
      ]);
      if (!current()) return;
      if (!indices.ok) {
        loadError.value = replyText(indices);
        return;
      }
      const list = joinIndexRows(
        parseCatIndices(indices.data),
        aliases?.ok ? parseCatAliases(aliases.data) : new Map(),
        streams?.ok ? parseDataStreams(streams.data) : new Map(),
      );
      rows.value = list;
      loaded.value = true;
      loadError.value = null;
      // Selected indexes that are gone are no longer selected.
      if (selected.value.size > 0) {
        const names = new Set(list.map((row) => row.name));
        selected.value = new Set([...selected.value].filter((name) => names.has(name)));
      }
    } catch (error) {
      if (current()) loadError.value = errorMessageOf(error) ?? String(error);
    } finally {
      if (own === loadNumber) loading.value = false;
    }
  }

  function reset(): void {
    loadNumber++;
    rows.value = [];
    loaded.value = false;
    loading.value = false;
    loadError.value = null;
    selected.value = new Set();
    outcome.value = null;
  }

  function sortBy(column: IndexColumn): void {
    sort.value = nextSort(sort.value, column);
  }

  function setIncludeHidden(value: boolean): void {
    includeHidden.value = value;
    void load();
  }

  function toggleSelected(name: string): void {
    const next = new Set(selected.value);
    if (next.has(name)) next.delete(name);
    else next.add(name);
    selected.value = next;
  }

  function selectShown(on: boolean): void {
    selected.value = on ? new Set(shownRows.value.map((row) => row.name)) : new Set();
  }

  /** Sends the planned requests one after another; stops at the first refusal. */
  async function send(planned: PlannedRequest[], action: ActionOutcome['action'], count: number): Promise<boolean> {
    if (connection.status !== 'connected') return false;
    const host = connection.host;
    busy.value = true;
    const answers: string[] = [];
    let anyDone = false;
    try {
      for (const request of planned) {
        const response = await connection.authenticatedHttp.request({
          url: joinHostPath(host, request.path),
          method: request.method,
          headers: request.body === undefined ? {} : { 'Content-Type': 'application/json' },
          body: request.body,
        });
        answers.push(replyText(response));
        anyDone ||= response.ok;
        if (!response.ok) {
          outcome.value = { ok: false, action, count, detail: answers.join('\n') };
          return false;
        }
      }
      outcome.value = { ok: true, action, count, detail: answers.join('\n') };
      return true;
    } catch (error) {
      answers.push(errorMessageOf(error) ?? String(error));
      outcome.value = { ok: false, action, count, detail: answers.join('\n') };
      return false;
    } finally {
      busy.value = false;
      // What was changed (even in part) shows on the next read, which changes nothing; after a
      // refusal of everything the list stays as it was.
      if (anyDone && host === connection.host) await load();
    }
  }

  /** Applies an action to the named indexes; the names must be concrete (no pattern, no `_all`). */
  async function runAction(action: IndexAction, names: readonly string[]): Promise<boolean> {
    const planned = actionRequests(action, names);
    if (!planned) {
      outcome.value = { ok: false, action, count: names.length, detail: names.join(', ') };
      return false;
    }
    const done = await send(planned, action, names.length);
    if (done && action === 'delete') {
      const gone = new Set(names);
      selected.value = new Set([...selected.value].filter((name) => !gone.has(name)));
    }
    return done;
  }

  /** Creates an index; returns what is wrong with the form, or null once the request was sent. */
  async function createIndex(input: CreateIndexInput): Promise<{ problem: CreateProblem } | { sent: boolean }> {
    const plan = createIndexRequest(input);
    if (!plan.ok) return { problem: plan.problem };
    return { sent: await send([plan.request], 'create', 1) };
  }

  async function changeAlias(change: AliasChange): Promise<boolean> {
    const request = aliasRequest(change);
    if (!request) {
      outcome.value = { ok: false, action: 'alias', count: 1, detail: change.alias };
      return false;
    }
    return send([request], 'alias', 1);
  }

  function clearOutcome(): void {
    outcome.value = null;
  }

  function setAutoRefresh(seconds: number): void {
    if (autoTimer !== null) clearInterval(autoTimer);
    autoTimer = null;
    autoRefreshSec.value = Number.isFinite(seconds) && seconds >= 5 ? Math.min(Math.floor(seconds), 3600) : 0;
    if (autoRefreshSec.value > 0) {
      autoTimer = setInterval(() => {
        if (!loading.value && !busy.value) void load();
      }, autoRefreshSec.value * 1000);
    }
  }

  return {
    rows,
    loaded,
    loading,
    loadError,
    filter,
    sort,
    includeHidden,
    selected,
    busy,
    outcome,
    autoRefreshSec,
    shownRows,
    rowsByName,
    selectedRows,
    load,
    reset,
    sortBy,
    setIncludeHidden,
    toggleSelected,
    selectShown,
    runAction,
    createIndex,
    changeAlias,
    clearOutcome,
    setAutoRefresh,
  };
});
