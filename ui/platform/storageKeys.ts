/** Every key the interface keeps in the key/value storage. */
export const STORAGE_KEYS = {
  servers: 'serversPref',
  /** Hosts marked read-only that are not saved servers (the saved ones carry the mark themselves). */
  readOnlyHosts: 'readonly_hosts',
  lastHost: 'last_host',
  locale: 'app_locale',
  queryTemplates: 'myQueryTemplates',
  clusterParamTemplates: 'myClusterParamTemplates',
  resultsColumns: 'results_columns',
  resultsView: 'results_view',
  legacyHostCredentials: 'host_credentials',
  deviceId: 'desktop_device_id',
  jsonCompare: 'vaq_json_compare',
} as const;

/** Per-host query history: "vaq_" and the host text trimmed. */
export function historyStorageKey(host: string): string {
  return `vaq_${host.trim()}`;
}

/** Per-host node-statistics polling interval: "vaq_cluster_monitoring_" and the host text trimmed. */
export function monitoringIntervalKey(host: string): string {
  return `vaq_cluster_monitoring_${host.trim()}`;
}
