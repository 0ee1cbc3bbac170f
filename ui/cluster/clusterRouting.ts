// Fetching the layout: the cluster state first, the _cat listings when it gives no nodes.
import type { HttpResponse } from '../platform/types';
import {
  buildRoutingFromCatShards,
  parseCatMaster,
  parseCatShards,
  parseClusterState,
  type ClusterRouting,
  type RoutingSource,
} from './clusterLayout';
import type { JsonObject } from './jsonShape';

/** Sends one GET to a path of the connected cluster. */
export type ClusterGet = (path: string) => Promise<HttpResponse>;

export const CLUSTER_PATHS = {
  nodes: '_nodes',
  health: '_cluster/health',
  state: '_cluster/state',
  catShards: '_cat/shards?format=json',
  catMaster: '_cat/master?format=json',
  stats: '_stats',
  nodesStats: '_nodes/stats',
} as const;

export interface LoadedRouting extends ClusterRouting {
  source: RoutingSource;
}

/**
 * The layout with its source, or null when neither the state nor the shards listing answered ok.
 * A transport failure is not caught here.
 */
export async function loadRouting(get: ClusterGet, nodesById: JsonObject): Promise<LoadedRouting | null> {
  const stateAnswer = await get(CLUSTER_PATHS.state);
  const fromState = stateAnswer.ok ? parseClusterState(stateAnswer.data) : null;
  if (fromState && fromState.nodes.length > 0) return { ...fromState, source: 'cluster_state' };
  const [shardsAnswer, masterAnswer] = await Promise.all([get(CLUSTER_PATHS.catShards), get(CLUSTER_PATHS.catMaster)]);
  if (!shardsAnswer.ok) return fromState ? { ...fromState, source: 'cluster_state' } : null;
  const masterName = masterAnswer.ok ? parseCatMaster(masterAnswer.data) : null;
  return {
    ...buildRoutingFromCatShards(parseCatShards(shardsAnswer.data), nodesById, masterName),
    source: 'cat_shards',
  };
}
