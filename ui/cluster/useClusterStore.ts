// The cluster view's data: layout, node info, health, statistics, templates and the monitoring timer.
import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { persistedValue, type PersistedValueOptions } from '../platform/persistedValue';
import { STORAGE_KEYS, monitoringIntervalKey } from '../platform/storageKeys';
import type { HttpResponse } from '../platform/types';
import { errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath } from '../servers/hostText';
import { useConnectionStore } from '../servers/useConnectionStore';
import { emptyNodesInfo, parseClusterHealth, parseNodesInfo, type ClusterHealth, type NodesInfo } from './clusterInfo';
import { nodeCanBeMaster as canBeMaster, type ClusterNode, type RoutingSource, type ShardRecord } from './clusterLayout';
import { CLUSTER_PATHS, loadRouting } from './clusterRouting';
import { filterIndexesByName, nodePassesIndexFilter } from './indexFilter';
import { clampMonitoringInterval, DEFAULT_INTERVAL_SEC } from './monitoringInterval';
import {
  appendSamples,
  collectStatFieldPaths,
  filterStatFieldHints,
  seriesKey,
  statValueAt,
  type StatSeries,
} from './nodeStats';
import {
  copyStatParams,
  defaultParamTemplates,
  freshId,
  isStatParamEnabled,
  makeParamTemplate,
  newStatParam,
  readUserTemplates,
  type ParamTemplate,
  type StatParam,
} from './paramTemplates';
import { PollDeadlineError, pollDeadlineMs, withDeadline } from './pollDeadline';
import { createRepeatingTimer } from './repeatingTimer';
import type { MessageKey } from '../i18n/messageKeys';

/** The stored polling interval: the default when nothing is stored, else clamped to the allowed range. */
function readStoredInterval(stored: unknown): number {
  return stored === null || stored === undefined ? DEFAULT_INTERVAL_SEC : clampMonitoringInterval(stored);
}

/** The timer's poll that is waiting for its answers, with the cluster it was sent to. */
interface TimerPoll {
  generation: number;
  host: string;
  cancel(): void;
}

export interface JsonPopup {
  title: string;
  data: unknown;
}

export const useClusterStore = defineStore('cluster', () => {
  const connection = useConnectionStore();

  const loading = ref(false);
  const errorKey = ref<MessageKey | null>(null);
  const errorDetail = ref<string | null>(null);
  // Layouts and statistics answers can be large: they are replaced whole, never changed in place.
  const nodes = shallowRef<ClusterNode[]>([]);
  const indexesMetadata = shallowRef<Record<string, unknown>>({});
  const nodesInfo = shallowRef<NodesInfo>(emptyNodesInfo());
  const nodesStats = shallowRef<unknown>(null);
  const clusterStats = shallowRef<unknown>(null);
  const clusterHealth = shallowRef<ClusterHealth | null>(null);
  const rawHealth = shallowRef<unknown>(null);
  const routingSource = ref<RoutingSource | null>(null);
  const expandedNodeIds = ref<string[]>([]);
  const indexFilter = ref('');
  /** True while node statistics are being polled. */
  const monitoringEnabled = ref(false);
  const monitoringWasStarted = ref(false);
  const monitoringIntervalSec = ref<number | string>(DEFAULT_INTERVAL_SEC);
  const statSeries = shallowRef<StatSeries>({});
  const showParams = ref(false);
  const statParams = ref<StatParam[]>([]);
  const statFieldHints = shallowRef<string[]>([]);
  const userTemplates = ref<ParamTemplate[]>([]);
  const activeTemplate = shallowRef<ParamTemplate | null>(null);
  const showTemplateSaveForm = ref(false);
  const saveTemplateName = ref('');
  const saveAsMode = ref(true);
  const jsonPopup = shallowRef<JsonPopup | null>(null);
  /** Detail of the last settings write that storage refused; null once one succeeds. */
  const saveErrorDetail = ref<string | null>(null);

  // A refused write is shown by the view (saveErrorDetail); the change it carried is not applied.
  const reportedAs = (key: string): PersistedValueOptions => ({
    onWriteFailed: (error) => {
      saveErrorDetail.value = errorMessageOf(error) ?? key;
    },
  });
  const storedTemplates = persistedValue(
    STORAGE_KEYS.clusterParamTemplates,
    (raw) => readUserTemplates(raw),
    'cluster',
    reportedAs(STORAGE_KEYS.clusterParamTemplates),
  );
  const storedInterval = (host: string) => {
    const key = monitoringIntervalKey(host);
    return persistedValue<number | string>(key, readStoredInterval, 'cluster', reportedAs(key));
  };

  const timer = createRepeatingTimer();
  // Answers that arrive after a reset (another host, a lost connection) belong to the old cluster.
  let generation = 0;
  let latestLoad = 0;
  let timerPoll: TimerPoll | null = null;

  const defaultTemplates = computed(() => defaultParamTemplates());
  const allTemplates = computed(() => [...defaultTemplates.value, ...userTemplates.value]);
  const isUserTemplateActive = computed(() => activeTemplate.value?.group === 'my');
  const visibleNodes = computed(() => nodes.value.filter((node) => nodePassesIndexFilter(node, indexFilter.value)));

  function isConnected() {
    return connection.status === 'connected';
  }

  function get(path: string, signal?: AbortSignal): Promise<HttpResponse> {
    return connection.authenticatedHttp.request({ url: joinHostPath(connection.host, path), method: 'GET', signal });
  }

  async function loadCluster(): Promise<void> {
    if (!isConnected()) {
      errorKey.value = 'connection.notConnected';
      errorDetail.value = null;
      return;
    }
    const own = generation;
    const load = ++latestLoad;
    const current = () => own === generation;
    loading.value = true;
    errorKey.value = null;
    errorDetail.value = null;
    try {
      const [nodesAnswer, healthAnswer] = await Promise.all([get(CLUSTER_PATHS.nodes), get(CLUSTER_PATHS.health)]);
      if (!current()) return;
      if (nodesAnswer.ok) nodesInfo.value = parseNodesInfo(nodesAnswer.data);
      const routing = await loadRouting(get, nodesInfo.value.nodesById);
      if (!current()) return;
      if (!routing) {
        errorKey.value = 'cluster.loadFailed';
        errorDetail.value = null;
        return;
      }
      routingSource.value = routing.source;
      nodes.value = routing.nodes;
      indexesMetadata.value = routing.indexesMetadata;
      rawHealth.value = healthAnswer.ok ? healthAnswer.data : null;
      clusterHealth.value = healthAnswer.ok ? parseClusterHealth(healthAnswer.data) : null;
      await statsWithinDeadline();
    } catch (error) {
      if (!current()) return;
      errorKey.value = 'cluster.loadFailed';
      errorDetail.value = errorMessageOf(error);
    } finally {
      if (load === latestLoad) loading.value = false;
    }
  }

  /**
   * The statistics step of a load. A node that never answers must not keep the load (and the
   * Refresh button) waiting: at the poll deadline the statistics are left out, as a failed poll
   * of the timer would leave them, and the layout stands.
   */
  async function statsWithinDeadline(): Promise<void> {
    const poll = withDeadline((signal) => fetchStats(signal), pollDeadlineMs(clampMonitoringInterval(monitoringIntervalSec.value)));
    try {
      await poll.promise;
    } catch (error) {
      if (!(error instanceof PollDeadlineError)) throw error;
      console.warn('[cluster] statistics of the load left out', errorMessageOf(error));
    }
  }

  /** One poll of the statistics; a cancelled poll (signal aborted) writes nothing when it answers late. */
  async function fetchStats(signal?: AbortSignal): Promise<void> {
    if (!isConnected()) return;
    const own = generation;
    const [statsAnswer, nodesStatsAnswer] = await Promise.all([get(CLUSTER_PATHS.stats, signal), get(CLUSTER_PATHS.nodesStats, signal)]);
    if (own !== generation || signal?.aborted) return;
    if (statsAnswer.ok) clusterStats.value = statsAnswer.data;
    if (nodesStatsAnswer.ok) {
      nodesStats.value = nodesStatsAnswer.data;
      statFieldHints.value = collectStatFieldPaths(nodesStatsAnswer.data);
      if (monitoringWasStarted.value) {
        statSeries.value = appendSamples(statSeries.value, nodesStatsAnswer.data, statParams.value);
      }
    }
  }

  /**
   * A poll of the timer. A tick is skipped while the previous poll for the same cluster still waits,
   * so slow clusters get no pile-up; that wait ends at the poll's deadline, when it is cancelled.
   */
  function pollFromTimer(): void {
    if (!isConnected()) return;
    if (timerPoll && timerPoll.generation === generation && timerPoll.host === connection.host) return;
    cancelTimerPoll();
    const poll = withDeadline((signal) => fetchStats(signal), pollDeadlineMs(clampMonitoringInterval(monitoringIntervalSec.value)));
    const current: TimerPoll = { generation, host: connection.host, cancel: poll.cancel };
    timerPoll = current;
    poll.promise
      .catch((error: unknown) => {
        // A poll cancelled here (restart, reset, another host) did not fail.
        if (timerPoll === current) console.warn('[cluster] statistics poll failed', errorMessageOf(error));
      })
      .finally(() => {
        if (timerPoll === current) timerPoll = null;
      });
  }

  function cancelTimerPoll(): void {
    const poll = timerPoll;
    timerPoll = null;
    poll?.cancel();
  }

  function resetClusterData(): void {
    generation += 1;
    nodes.value = [];
    indexesMetadata.value = {};
    nodesInfo.value = emptyNodesInfo();
    nodesStats.value = null;
    clusterStats.value = null;
    clusterHealth.value = null;
    rawHealth.value = null;
    routingSource.value = null;
    expandedNodeIds.value = [];
    statFieldHints.value = [];
    statSeries.value = {};
    monitoringWasStarted.value = false;
    stopMonitoring();
    cancelTimerPoll();
  }

  function startMonitoring(): void {
    stopMonitoring();
    monitoringEnabled.value = true;
    monitoringWasStarted.value = true;
    // A restart polls at once, also when an earlier poll still waits.
    cancelTimerPoll();
    pollFromTimer();
    timer.start(clampMonitoringInterval(monitoringIntervalSec.value) * 1000, pollFromTimer);
  }

  function stopMonitoring(): void {
    timer.stop();
    monitoringEnabled.value = false;
  }

  function toggleMonitoring(): void {
    if (monitoringEnabled.value) stopMonitoring();
    else startMonitoring();
  }

  function onMonitoringIntervalInput(): void {
    void saveMonitoringInterval();
    if (monitoringEnabled.value) startMonitoring();
  }

  async function loadMonitoringInterval(): Promise<void> {
    const host = connection.host.trim();
    if (host === '') return;
    monitoringIntervalSec.value = await storedInterval(host).load();
  }

  async function saveMonitoringInterval(): Promise<boolean> {
    const host = connection.host.trim();
    if (host === '') return false;
    return written(await storedInterval(host).save(String(clampMonitoringInterval(monitoringIntervalSec.value))));
  }

  /** A successful write takes back the message of an earlier refused one. */
  function written(ok: boolean): boolean {
    if (ok) saveErrorDetail.value = null;
    return ok;
  }

  async function loadUserTemplates(): Promise<void> {
    userTemplates.value = await storedTemplates.load();
    if (!activeTemplate.value) selectTemplate(allTemplates.value[0]);
  }

  function selectTemplate(template: ParamTemplate): void {
    activeTemplate.value = template;
    statParams.value = copyStatParams(template.statsParams);
  }

  function addStatParam(): void {
    // Rows are told apart by id; two added within one millisecond must not share one.
    const taken = statParams.value.reduce((top, row) => Math.max(top, row.id), 0);
    statParams.value.push(newStatParam(Math.max(Date.now(), taken + 1)));
  }

  function removeStatParam(position: number): void {
    statParams.value.splice(position, 1);
  }

  function beginSaveTemplate(): void {
    saveTemplateName.value = activeTemplate.value?.name ?? '';
    saveAsMode.value = false;
    showTemplateSaveForm.value = true;
  }

  function beginSaveTemplateAs(): void {
    saveTemplateName.value = '';
    saveAsMode.value = true;
    showTemplateSaveForm.value = true;
  }

  function cancelSaveTemplate(): void {
    showTemplateSaveForm.value = false;
    saveTemplateName.value = '';
  }

  /** Writes the templates; on a refused write nothing changes and the form stays open. */
  async function saveTemplate(): Promise<boolean> {
    const name = saveTemplateName.value.trim();
    if (name === '') return false;
    const active = activeTemplate.value;
    const keepId = !saveAsMode.value && active !== null;
    const newId = () => freshId(new Set(userTemplates.value.map((t) => t.id)));
    const template = makeParamTemplate(name, statParams.value, keepId ? active.id : newId());
    const list = [...userTemplates.value];
    const at = !saveAsMode.value && active?.group === 'my' ? list.findIndex((t) => t.id === active.id) : -1;
    if (at >= 0) list[at] = template;
    else list.push(template);
    if (!written(await storedTemplates.save(list))) return false;
    userTemplates.value = list;
    activeTemplate.value = template;
    showTemplateSaveForm.value = false;
    saveTemplateName.value = '';
    return true;
  }

  async function deleteActiveTemplate(): Promise<boolean> {
    const active = activeTemplate.value;
    if (!active || active.group !== 'my') return false;
    const list = userTemplates.value.filter((t) => t.id !== active.id);
    if (!written(await storedTemplates.save(list))) return false;
    userTemplates.value = list;
    selectTemplate(defaultTemplates.value[0]);
    return true;
  }

  function isNodeExpanded(nodeId: string): boolean {
    return expandedNodeIds.value.includes(nodeId);
  }

  function toggleNodeExpand(nodeId: string): void {
    const at = expandedNodeIds.value.indexOf(nodeId);
    if (at >= 0) expandedNodeIds.value.splice(at, 1);
    else expandedNodeIds.value.push(nodeId);
  }

  function expandAllNodes(): void {
    expandedNodeIds.value = visibleNodes.value.map((node) => node.id);
  }

  function collapseAllNodes(): void {
    expandedNodeIds.value = [];
  }

  function filteredIndexes(node: ClusterNode) {
    return filterIndexesByName(node.indexes, indexFilter.value);
  }

  function setIndexFilterFromIndex(name: string): void {
    indexFilter.value = name;
  }

  function clearIndexFilter(): void {
    indexFilter.value = '';
  }

  function statValue(nodeId: string, row: StatParam): string | number {
    return statValueAt(nodesStats.value, nodeId, row.name);
  }

  function statSeriesFor(nodeId: string, row: StatParam): number[] {
    const key = seriesKey(nodeId, row);
    return Object.hasOwn(statSeries.value, key) ? statSeries.value[key] : [];
  }

  function fieldHintsFor(text: string): string[] {
    return filterStatFieldHints(statFieldHints.value, text);
  }

  function nodeCanBeMaster(nodeId: string): boolean {
    return canBeMaster(nodeId, nodesInfo.value.nodesById);
  }

  function openJsonPopup(title: string, data: unknown): void {
    jsonPopup.value = { title, data };
  }

  function closeJsonPopup(): void {
    jsonPopup.value = null;
  }

  function showClusterStats(): void {
    if (clusterStats.value !== null) openJsonPopup('_stats', clusterStats.value);
  }

  function showNodesStats(): void {
    if (nodesStats.value !== null) openJsonPopup('_nodes/stats', nodesStats.value);
  }

  function showClusterHealth(): void {
    if (rawHealth.value !== null) openJsonPopup('_cluster/health', rawHealth.value);
  }

  function showNodeInfo(node: ClusterNode): void {
    const byId = nodesInfo.value.nodesById;
    if (Object.hasOwn(byId, node.id)) openJsonPopup(node.name, byId[node.id]);
  }

  function showIndexMetadata(name: string): void {
    if (Object.hasOwn(indexesMetadata.value, name)) openJsonPopup(name, indexesMetadata.value[name]);
  }

  /** The title comes from the view, in the app's language. */
  function showShard(record: ShardRecord, title: string): void {
    openJsonPopup(title, record);
  }

  return {
    loading,
    errorKey,
    errorDetail,
    nodes,
    indexesMetadata,
    nodesInfo,
    nodesStats,
    clusterStats,
    clusterHealth,
    routingSource,
    expandedNodeIds,
    indexFilter,
    monitoringEnabled,
    monitoringWasStarted,
    monitoringIntervalSec,
    statSeries,
    showParams,
    statParams,
    statFieldHints,
    userTemplates,
    activeTemplate,
    showTemplateSaveForm,
    saveTemplateName,
    jsonPopup,
    saveErrorDetail,
    defaultTemplates,
    allTemplates,
    isUserTemplateActive,
    visibleNodes,
    loadCluster,
    fetchStats,
    resetClusterData,
    startMonitoring,
    stopMonitoring,
    toggleMonitoring,
    onMonitoringIntervalInput,
    loadMonitoringInterval,
    saveMonitoringInterval,
    loadUserTemplates,
    selectTemplate,
    addStatParam,
    removeStatParam,
    beginSaveTemplate,
    beginSaveTemplateAs,
    cancelSaveTemplate,
    saveTemplate,
    deleteActiveTemplate,
    isNodeExpanded,
    toggleNodeExpand,
    expandAllNodes,
    collapseAllNodes,
    filteredIndexes,
    setIndexFilterFromIndex,
    clearIndexFilter,
    statValue,
    statSeriesFor,
    fieldHintsFor,
    isStatParamEnabled,
    nodeCanBeMaster,
    openJsonPopup,
    closeJsonPopup,
    showClusterStats,
    showNodesStats,
    showClusterHealth,
    showNodeInfo,
    showIndexMetadata,
    showShard,
  };
});
