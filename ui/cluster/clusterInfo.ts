// Node information and health, read from "_nodes" and "_cluster/health".
import { isPlainObject, type JsonObject } from './jsonShape';
import type { MessageKey } from '../i18n/messageKeys';

export interface NodesInfo {
  clusterName: string | null;
  nodesTotal: number | null;
  nodesSuccessful: number | null;
  nodesFailed: number | null;
  nodesById: JsonObject;
}

export type HealthStatus = 'green' | 'yellow' | 'red' | 'unknown';

export interface ClusterHealth {
  status: HealthStatus;
  numberOfNodes: number | null;
  activeShards: number | null;
  relocatingShards: number | null;
  initializingShards: number | null;
  unassignedShards: number | null;
}

export function emptyNodesInfo(): NodesInfo {
  return { clusterName: null, nodesTotal: null, nodesSuccessful: null, nodesFailed: null, nodesById: {} };
}

function numberOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function parseNodesInfo(answer: unknown): NodesInfo {
  if (!isPlainObject(answer)) return emptyNodesInfo();
  const counts = isPlainObject(answer._nodes) ? answer._nodes : {};
  return {
    clusterName: typeof answer.cluster_name === 'string' ? answer.cluster_name : null,
    nodesTotal: numberOrNull(counts.total),
    nodesSuccessful: numberOrNull(counts.successful),
    nodesFailed: numberOrNull(counts.failed),
    nodesById: isPlainObject(answer.nodes) ? answer.nodes : {},
  };
}

const KNOWN_STATUSES: readonly string[] = ['green', 'yellow', 'red'];

export function parseClusterHealth(answer: unknown): ClusterHealth {
  if (!isPlainObject(answer)) {
    return {
      status: 'unknown',
      numberOfNodes: null,
      activeShards: null,
      relocatingShards: null,
      initializingShards: null,
      unassignedShards: null,
    };
  }
  const lower = typeof answer.status === 'string' ? answer.status.toLowerCase() : '';
  return {
    status: KNOWN_STATUSES.includes(lower) ? (lower as HealthStatus) : 'unknown',
    numberOfNodes: numberOrNull(answer.number_of_nodes),
    activeShards: numberOrNull(answer.active_primary_shards ?? answer.active_shards),
    relocatingShards: numberOrNull(answer.relocating_shards),
    initializingShards: numberOrNull(answer.initializing_shards),
    unassignedShards: numberOrNull(answer.unassigned_shards),
  };
}

const HEALTH_KEYS: Record<string, MessageKey> = {
  green: 'cluster.healthGreen',
  yellow: 'cluster.healthYellow',
  red: 'cluster.healthRed',
};

export function healthMessageKey(status: string): MessageKey {
  return Object.hasOwn(HEALTH_KEYS, status) ? HEALTH_KEYS[status] : 'cluster.healthUnknown';
}
