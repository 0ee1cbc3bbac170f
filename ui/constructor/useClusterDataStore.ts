import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { useConnectionStore } from '../servers/useConnectionStore';
import { INVALID_CLUSTER_RESPONSE, errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath, normalizeHost } from '../servers/hostText';
import type { HttpResponse } from '../platform/types';
import { parseAliasCatalog, parseDataStreamNames, type AliasGroup, type IndexCatalog, type IndexEntry } from './indexCatalog';
import { parseMappings, type FieldRecord } from './fieldMappings';
import type { MessageKey } from '../i18n/messageKeys';

/** The JSON value of an ok reply; an empty body is an empty object, a body that is not JSON fails. */
function replyValue(response: HttpResponse): unknown {
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  if (response.rawText.trim() === '') return {};
  if (typeof response.data === 'string' || response.data === null) throw new Error(INVALID_CLUSTER_RESPONSE);
  return response.data;
}

/** The index and alias catalog of the connected cluster and the field list of one index. */
export const useClusterDataStore = defineStore('cluster-data', () => {
  // Large lists from the cluster: replaced whole, never edited in place, so they need no deep reactivity.
  const indexes = shallowRef<IndexEntry[]>([]);
  const aliases = shallowRef<AliasGroup[]>([]);
  /** Data stream names, read when a view asks for them; empty where the cluster has none or refuses. */
  const dataStreams = shallowRef<string[]>([]);
  const fieldsMap = shallowRef<FieldRecord[]>([]);
  const indexTypes = shallowRef<string[]>([]);
  const loadedMappingFor = ref<string | null>(null);
  const loadingIndexes = ref(false);
  const loadingMapping = ref(false);
  const indexesErrorKey = ref<MessageKey | null>(null);
  const indexesErrorDetail = ref<string | null>(null);
  const catalogLoaded = ref(false);
  /** The latest finished catalog load succeeded; a failure leaves empty lists that say nothing about the cluster. */
  const catalogReadOk = ref(false);

  const catalog = computed<IndexCatalog>(() => ({ indexes: indexes.value, aliases: aliases.value }));
  /** The cluster answered with a catalog that holds no index. */
  const catalogKnownEmpty = computed(() => catalogLoaded.value && catalogReadOk.value && indexes.value.length === 0);

  // Loads are not serialised: a reply is applied only while its load is still the latest one, so a
  // late reply for another host or index never replaces newer lists.
  let catalogGeneration = 0;
  let catalogHost: string | null = null;
  let mappingGeneration = 0;
  /** The host whose data streams are read (or being read); null when they are to be read again. */
  let dataStreamsHost: string | null = null;
  // A read of the data streams applies while no reset or change of host came after its start.
  let dataStreamsGeneration = 0;
  let mappingInFlight: { index: string; host: string; done: Promise<void> } | null = null;

  function clearMapping(): void {
    mappingGeneration += 1;
    mappingInFlight = null;
    loadingMapping.value = false;
    fieldsMap.value = [];
    indexTypes.value = [];
    loadedMappingFor.value = null;
  }

  function reset(): void {
    catalogGeneration += 1;
    catalogHost = null;
    indexes.value = [];
    aliases.value = [];
    dataStreams.value = [];
    dataStreamsHost = null;
    dataStreamsGeneration += 1;
    clearMapping();
    loadingIndexes.value = false;
    indexesErrorKey.value = null;
    indexesErrorDetail.value = null;
    catalogLoaded.value = false;
    catalogReadOk.value = false;
  }

  async function loadIndexes(): Promise<void> {
    const connection = useConnectionStore();
    const host = connection.host.trim();
    if (!host) return;
    const generation = ++catalogGeneration;
    // Field lists are keyed by index name only: another cluster's index of the same name differs.
    if (catalogHost !== null && normalizeHost(catalogHost) !== normalizeHost(host)) {
      clearMapping();
      dataStreams.value = [];
      dataStreamsGeneration += 1;
    }
    catalogHost = host;
    // Read again on the next ask: the catalog may have changed (a read under way still applies).
    dataStreamsHost = null;
    const silent = catalogLoaded.value;
    if (!silent) loadingIndexes.value = true;
    indexesErrorKey.value = null;
    indexesErrorDetail.value = null;
    try {
      const response = await connection.authenticatedHttp.request({ url: joinHostPath(host, '_alias'), method: 'GET' });
      const parsed = parseAliasCatalog(replyValue(response));
      if (generation !== catalogGeneration) return;
      indexes.value = parsed.indexes;
      aliases.value = parsed.aliases;
      catalogReadOk.value = true;
    } catch (error) {
      if (generation !== catalogGeneration) return;
      indexes.value = [];
      aliases.value = [];
      catalogReadOk.value = false;
      indexesErrorKey.value = 'constructor.indexesLoadFailed';
      indexesErrorDetail.value = errorMessageOf(error);
    } finally {
      if (generation === catalogGeneration) {
        if (!silent) loadingIndexes.value = false;
        catalogLoaded.value = true;
      }
    }
  }

  /**
   * Reads the data stream names once per catalog load, when asked (the direct request's path
   * offers them). A cluster without data streams, or one that refuses, leaves the list empty.
   */
  async function loadDataStreams(): Promise<void> {
    const connection = useConnectionStore();
    const host = connection.host.trim();
    if (!host || dataStreamsHost === normalizeHost(host)) return;
    dataStreamsHost = normalizeHost(host);
    const generation = ++dataStreamsGeneration;
    let names: string[] = [];
    try {
      const response = await connection.authenticatedHttp.request({ url: joinHostPath(host, '_data_stream?filter_path=data_streams.name'), method: 'GET' });
      names = parseDataStreamNames(replyValue(response));
    } catch (error) {
      console.warn('[cluster-data] data streams not read', errorMessageOf(error));
    }
    if (generation !== dataStreamsGeneration) return;
    dataStreams.value = names;
  }

  async function fetchMapping(index: string, host: string, generation: number): Promise<void> {
    const connection = useConnectionStore();
    try {
      // The index text goes in unchanged: "*" and "," are index expressions the cluster resolves.
      const response = await connection.authenticatedHttp.request({ url: joinHostPath(host, `${index}/_mapping`), method: 'GET' });
      const parsed = parseMappings(replyValue(response));
      if (generation !== mappingGeneration) return;
      fieldsMap.value = parsed.fields;
      indexTypes.value = parsed.indexTypes;
      loadedMappingFor.value = index;
    } catch (error) {
      if (generation !== mappingGeneration) return;
      console.warn('[cluster-data] mapping load failed', errorMessageOf(error));
      fieldsMap.value = [];
      indexTypes.value = [];
      loadedMappingFor.value = null;
    } finally {
      if (generation === mappingGeneration) {
        loadingMapping.value = false;
        mappingInFlight = null;
      }
    }
  }

  /** Loads the field list of an index, alias or expression; a load already running for it is joined. */
  function loadMapping(indexName: string): Promise<void> {
    const host = useConnectionStore().host.trim();
    if (!indexName.trim() || !host) return Promise.resolve();
    if (loadedMappingFor.value === indexName && fieldsMap.value.length > 0) return Promise.resolve();
    if (mappingInFlight && mappingInFlight.index === indexName && mappingInFlight.host === host) return mappingInFlight.done;
    const generation = ++mappingGeneration;
    loadingMapping.value = true;
    const done = fetchMapping(indexName, host, generation);
    mappingInFlight = { index: indexName, host, done };
    return done;
  }

  return {
    indexes,
    aliases,
    dataStreams,
    fieldsMap,
    indexTypes,
    loadedMappingFor,
    loadingIndexes,
    loadingMapping,
    indexesErrorKey,
    indexesErrorDetail,
    catalogLoaded,
    catalog,
    catalogKnownEmpty,
    loadIndexes,
    loadDataStreams,
    loadMapping,
    clearMapping,
    reset,
  };
});
