// Which shard copies lie on which node: read from the cluster state or from the _cat listings.
import { compareText, isPlainObject, ownMember, type JsonObject } from './jsonShape';

/** One shard copy: the routing entry as the cluster sent it, or one built from a _cat row. */
export interface ShardRecord {
  index: string;
  shard: string;
  primary: boolean;
  state?: string;
  [member: string]: unknown;
}

export interface NodeIndex {
  name: string;
  /** Shard number (as text) → the copy; later copies with the same number replace earlier ones. */
  shards: Map<string, ShardRecord>;
}

export const UNASSIGNED_NODE_ID = 'unassigned';

export interface ClusterNode {
  id: string;
  name: string;
  master: 'master' | null;
  indexes: NodeIndex[];
}

export interface ClusterRouting {
  nodes: ClusterNode[];
  indexesMetadata: Record<string, unknown>;
  masterNodeId: string | null;
}

export type RoutingSource = 'cluster_state' | 'cat_shards';

export interface CatShardRow {
  index: string;
  shard: string;
  prirep: string;
  state: string;
  node: string | null;
}

function textForm(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value) ?? '';
  return String(value);
}

/** Groups one node's copies by index and shard number; one entry per index, sorted by name. */
export function groupShardsByIndex(copies: readonly unknown[]): NodeIndex[] {
  const byIndex = new Map<string, Map<string, ShardRecord>>();
  for (const copy of copies) {
    if (!isPlainObject(copy) || typeof copy.index !== 'string') continue;
    let shards = byIndex.get(copy.index);
    if (!shards) {
      shards = new Map();
      byIndex.set(copy.index, shards);
    }
    shards.set(textForm(copy.shard), copy as ShardRecord);
  }
  return [...byIndex.entries()].map(([name, shards]) => ({ name, shards })).sort((a, b) => compareText(a.name, b.name));
}

function unassignedNode(copies: readonly unknown[]): ClusterNode {
  return { id: UNASSIGNED_NODE_ID, name: UNASSIGNED_NODE_ID, master: null, indexes: groupShardsByIndex(copies) };
}

function emptyRouting(masterNodeId: string | null = null): ClusterRouting {
  return { nodes: [], indexesMetadata: {}, masterNodeId };
}

/** The layout, index metadata and elected master from a "_cluster/state" answer. */
export function parseClusterState(answer: unknown): ClusterRouting {
  if (!isPlainObject(answer)) return emptyRouting();
  const master = typeof answer.master_node === 'string' ? answer.master_node : null;
  const routingNodes = answer.routing_nodes;
  if (routingNodes === undefined) return emptyRouting(master);
  const nodes: ClusterNode[] = [];
  if (isPlainObject(routingNodes)) {
    const known = answer.nodes;
    for (const [member, value] of Object.entries(routingNodes)) {
      if (member === UNASSIGNED_NODE_ID) {
        nodes.push(unassignedNode(Array.isArray(value) ? value : []));
        continue;
      }
      if (!isPlainObject(value)) continue;
      for (const [id, copies] of Object.entries(value)) {
        const name = ownMember(ownMember(known, id), 'name');
        nodes.push({
          id,
          name: typeof name === 'string' ? name : id,
          master: id === master ? 'master' : null,
          indexes: groupShardsByIndex(Array.isArray(copies) ? copies : []),
        });
      }
    }
  }
  const indices = ownMember(ownMember(answer, 'metadata'), 'indices');
  return { nodes, indexesMetadata: isPlainObject(indices) ? indices : {}, masterNodeId: master };
}

/** The rows of a "_cat/shards?format=json" answer; rows without an index or shard are skipped. */
export function parseCatShards(answer: unknown): CatShardRow[] {
  if (!Array.isArray(answer)) return [];
  const rows: CatShardRow[] = [];
  for (const element of answer) {
    if (!isPlainObject(element)) continue;
    const index = typeof element.index === 'string' ? element.index : '';
    const shard = textForm(element.shard);
    if (index === '' || shard === '') continue;
    rows.push({
      index,
      shard,
      prirep: typeof element.prirep === 'string' ? element.prirep : '',
      state: typeof element.state === 'string' ? element.state : '',
      node: element.node === undefined || element.node === null ? null : textForm(element.node),
    });
  }
  return rows;
}

/** The elected master's node name from a "_cat/master?format=json" answer. */
export function parseCatMaster(answer: unknown): string | null {
  if (!Array.isArray(answer) || answer.length === 0) return null;
  const node = ownMember(answer[0], 'node');
  return typeof node === 'string' && node.trim() !== '' ? node.trim() : null;
}

export interface CatNodeCell {
  /** The node that holds the copy. */
  node: string;
  /** For a relocating copy, the node it moves to: its id and name as the listing gives them. */
  relocatingTo: { id: string; name: string } | null;
}

const RELOCATION_ARROW = ' -> ';

/**
 * Reads the node cell of a _cat/shards row. A relocating copy's cell reads
 * "source -> target-ip target-id target-name"; the copy lies on the source until the move ends.
 */
export function readCatNodeCell(text: string): CatNodeCell {
  const trimmed = text.trim();
  const arrow = trimmed.indexOf(RELOCATION_ARROW);
  if (arrow <= 0) return { node: trimmed, relocatingTo: null };
  const node = trimmed.slice(0, arrow).trim();
  const target = trimmed.slice(arrow + RELOCATION_ARROW.length).trim();
  // ip, id, then the name, which may itself hold blanks.
  const firstGap = target.indexOf(' ');
  const afterIp = firstGap < 0 ? '' : target.slice(firstGap + 1).trimStart();
  const secondGap = afterIp.indexOf(' ');
  const id = secondGap < 0 ? afterIp : afterIp.slice(0, secondGap);
  const name = secondGap < 0 ? '' : afterIp.slice(secondGap + 1).trim();
  if (node === '' || id === '') return { node: node === '' ? trimmed : node, relocatingTo: null };
  return { node, relocatingTo: { id, name: name === '' ? id : name } };
}

/**
 * The name of the node a relocating copy moves to, or null when the copy is not relocating. The copy
 * being built on the target also names a relocating node (its source): it is not the one moving.
 */
export function relocationTargetName(record: ShardRecord, nodesById: JsonObject): string | null {
  const id = record.relocating_node;
  if (typeof record.state !== 'string' || record.state.toUpperCase() !== 'RELOCATING') return null;
  if (typeof id !== 'string' || id === '') return null;
  const known = ownMember(ownMember(nodesById, id), 'name');
  if (typeof known === 'string' && known !== '') return known;
  const listed = record.relocating_node_name;
  return typeof listed === 'string' && listed !== '' ? listed : id;
}

function isUnassignedRow(row: CatShardRow): boolean {
  const node = row.node?.trim() ?? '';
  return node === '' || node === '-' || row.state.toUpperCase() === 'UNASSIGNED';
}

/** The layout from _cat rows: nodes sorted by name, the unassigned pseudo-node last. */
export function buildRoutingFromCatShards(
  rows: readonly CatShardRow[],
  nodesById: JsonObject,
  masterName: string | null,
): ClusterRouting {
  const idByName = new Map<string, string>();
  for (const [id, info] of Object.entries(nodesById)) {
    const name = ownMember(info, 'name');
    if (typeof name === 'string' && name !== '') idByName.set(name, id);
  }
  const copiesById = new Map<string, ShardRecord[]>();
  const unassigned: ShardRecord[] = [];
  for (const row of rows) {
    const record: ShardRecord = { index: row.index, shard: row.shard, primary: row.prirep === 'p' };
    if (row.state !== '') record.state = row.state;
    if (isUnassignedRow(row)) {
      unassigned.push(record);
      continue;
    }
    const cell = readCatNodeCell(row.node ?? '');
    if (cell.relocatingTo) {
      // The same members the cluster state gives a relocating copy, plus the name the listing shows.
      record.relocating_node = cell.relocatingTo.id;
      record.relocating_node_name = cell.relocatingTo.name;
    }
    const id = idByName.get(cell.node) ?? cell.node;
    const list = copiesById.get(id);
    if (list) list.push(record);
    else copiesById.set(id, [record]);
  }
  const masterId = masterName === null ? null : (idByName.get(masterName) ?? null);
  const nodes: ClusterNode[] = [...copiesById.entries()].map(([id, copies]) => {
    const infoName = ownMember(ownMember(nodesById, id), 'name');
    const name = typeof infoName === 'string' ? infoName : id;
    const isMaster = masterName !== null && (id === masterId || name === masterName);
    return { id, name, master: isMaster ? 'master' : null, indexes: groupShardsByIndex(copies) };
  });
  nodes.sort((a, b) => compareText(a.name, b.name));
  if (unassigned.length > 0) nodes.push(unassignedNode(unassigned));
  return { nodes, indexesMetadata: {}, masterNodeId: masterId };
}

// OpenSearch 2 names the master-eligible role "cluster_manager" and no longer lists "master".
const MASTER_ROLES: readonly unknown[] = ['master', 'cluster_manager'];

/** True when that node's info lists the master-eligible role among its roles. */
export function nodeCanBeMaster(nodeId: string, nodesById: JsonObject): boolean {
  const roles = ownMember(ownMember(nodesById, nodeId), 'roles');
  return Array.isArray(roles) && roles.some((role) => MASTER_ROLES.includes(role));
}

/** The shard numbers of an index on a node, in ascending numeric order. */
export function sortedShards(index: NodeIndex): ShardRecord[] {
  return [...index.shards.entries()]
    .sort(([a], [b]) => {
      const na = Number(a);
      const nb = Number(b);
      if (Number.isFinite(na) && Number.isFinite(nb) && na !== nb) return na - nb;
      return compareText(a, b);
    })
    .map(([, record]) => record);
}
