import { describe, expect, it } from 'vitest';
import {
  buildRoutingFromCatShards,
  groupShardsByIndex,
  nodeCanBeMaster,
  parseCatMaster,
  parseCatShards,
  parseClusterState,
  readCatNodeCell,
  relocationTargetName,
  sortedShards,
  type ClusterNode,
} from './clusterLayout';

/** Node → index → shard numbers, to compare layouts at a glance. */
function outline(nodes: ClusterNode[]) {
  return nodes.map((node) => ({
    id: node.id,
    name: node.name,
    master: node.master,
    indexes: Object.fromEntries(node.indexes.map((index) => [index.name, sortedShards(index).map((s) => String(s.shard))])),
  }));
}

const copy = (index: string, shard: number, primary: boolean, state = 'STARTED') => ({ index, shard, primary, state });

describe('parseClusterState', () => {
  it('keeps the answer order with the pseudo-node where "unassigned" stands, names from nodes, and the master', () => {
    const routing = parseClusterState({
      master_node: 'b',
      nodes: { a: { name: 'node-a' }, b: { name: 'node-b' } },
      routing_nodes: {
        unassigned: [],
        nodes: { b: [copy('logs', 1, true), copy('logs', 0, false)], a: [copy('app', 0, true)], c: 'garbage' },
      },
      metadata: { indices: { logs: { state: 'open' } } },
    });
    expect(outline(routing.nodes)).toEqual([
      { id: 'unassigned', name: 'unassigned', master: null, indexes: {} },
      { id: 'b', name: 'node-b', master: 'master', indexes: { logs: ['0', '1'] } },
      { id: 'a', name: 'node-a', master: null, indexes: { app: ['0'] } },
      { id: 'c', name: 'c', master: null, indexes: {} },
    ]);
    expect(routing.indexesMetadata).toEqual({ logs: { state: 'open' } });
    expect(routing.masterNodeId).toBe('b');
  });

  it.each([
    ['not an object', [1, 2], null],
    ['no routing_nodes', { master_node: 'm', metadata: { indices: { x: {} } } }, 'm'],
    ['master not a text', { master_node: 7 }, null],
  ])('%s gives no nodes and no metadata', (_label, answer, master) => {
    expect(parseClusterState(answer)).toEqual({ nodes: [], indexesMetadata: {}, masterNodeId: master });
  });

  it('keeps the last of several copies with one shard number, so two unassigned replicas show once', () => {
    const [index] = groupShardsByIndex([copy('logs', 0, false, 'UNASSIGNED'), { ...copy('logs', 0, false, 'UNASSIGNED'), n: 2 }]);
    expect([...index.shards.values()]).toEqual([{ ...copy('logs', 0, false, 'UNASSIGNED'), n: 2 }]);
  });

  it('reads node ids and shard numbers such as "__proto__" as plain names', () => {
    const routing = parseClusterState(
      JSON.parse('{"routing_nodes":{"nodes":{"__proto__":[{"index":"a","shard":"__proto__","primary":true}]}},"nodes":{}}'),
    );
    expect(outline(routing.nodes)).toEqual([{ id: '__proto__', name: '__proto__', master: null, indexes: { a: ['__proto__'] } }]);
  });
});

describe('_cat listings', () => {
  it('reads shard rows and skips rows without an index or shard', () => {
    expect(
      parseCatShards([
        { index: 'logs', shard: 0, prirep: 'p', state: 'STARTED', node: 'n1' },
        { index: 'logs', shard: '1', prirep: 'r', state: 'UNASSIGNED', node: null },
        { index: '', shard: '0' },
        { index: 'x' },
        'junk',
        { index: 'y', shard: 2, node: 17 },
      ]),
    ).toEqual([
      { index: 'logs', shard: '0', prirep: 'p', state: 'STARTED', node: 'n1' },
      { index: 'logs', shard: '1', prirep: 'r', state: 'UNASSIGNED', node: null },
      { index: 'y', shard: '2', prirep: '', state: '', node: '17' },
    ]);
    expect(parseCatShards({ rows: [] })).toEqual([]);
  });

  it.each([
    [[{ node: '  zt-1 ' }], 'zt-1'],
    [[{ node: '   ' }], null],
    [[], null],
    [{ node: 'x' }, null],
    [[{ node: 5 }], null],
  ])('parseCatMaster(%j) is %j', (answer, expected) => {
    expect(parseCatMaster(answer)).toBe(expected);
  });
});

describe('buildRoutingFromCatShards', () => {
  const nodesById = {
    id1: { name: 'beta' },
    id2: { name: 'alpha', roles: ['data'] },
    id3: { name: 'gamma', roles: ['master', 'data'] },
    id4: { name: 'delta', roles: ['cluster_manager'] },
    id5: { name: 'eps', roles: 'master' },
  };
  const rows = parseCatShards([
    { index: 'logs', shard: '0', prirep: 'p', state: 'STARTED', node: 'beta' },
    { index: 'logs', shard: '0', prirep: 'r', state: 'STARTED', node: ' alpha ' },
    { index: 'logs', shard: '1', prirep: 'r', state: 'UNASSIGNED', node: 'alpha' },
    { index: 'logs', shard: '1', prirep: 'r', state: 'STARTED', node: '-' },
    { index: 'app', shard: '0', prirep: 'p', state: 'STARTED', node: 'stranger' },
  ]);

  it('sorts nodes by name, puts unassigned copies last, and keeps unknown node names as they are', () => {
    const routing = buildRoutingFromCatShards(rows, nodesById, 'beta');
    expect(outline(routing.nodes)).toEqual([
      { id: 'id2', name: 'alpha', master: null, indexes: { logs: ['0'] } },
      { id: 'id1', name: 'beta', master: 'master', indexes: { logs: ['0'] } },
      { id: 'stranger', name: 'stranger', master: null, indexes: { app: ['0'] } },
      { id: 'unassigned', name: 'unassigned', master: null, indexes: { logs: ['1'] } },
    ]);
    expect(routing.masterNodeId).toBe('id1');
    expect(routing.indexesMetadata).toEqual({});
    expect(routing.nodes[0].indexes[0].shards.get('0')).toEqual({ index: 'logs', shard: '0', primary: false, state: 'STARTED' });
  });

  it('marks a master known only by name, and none without a master name', () => {
    expect(buildRoutingFromCatShards(rows, nodesById, 'stranger').nodes.find((n) => n.id === 'stranger')?.master).toBe('master');
    expect(buildRoutingFromCatShards(rows, nodesById, 'stranger').masterNodeId).toBeNull();
    expect(buildRoutingFromCatShards(rows, nodesById, null).nodes.every((n) => n.master === null)).toBe(true);
  });

  it('puts a relocating copy on the node it leaves, marked with the node it moves to', () => {
    const relocating = parseCatShards([
      { index: 'logs', shard: '0', prirep: 'p', state: 'STARTED', node: 'gamma' },
      { index: 'logs', shard: '1', prirep: 'r', state: 'RELOCATING', node: 'beta -> 127.0.0.1 id3 gamma' },
      { index: 'app', shard: '0', prirep: 'p', state: 'RELOCATING', node: 'alpha -> 10.0.0.9 idX far away' },
    ]);
    const routing = buildRoutingFromCatShards(relocating, nodesById, null);
    expect(outline(routing.nodes)).toEqual([
      { id: 'id2', name: 'alpha', master: null, indexes: { app: ['0'] } },
      { id: 'id1', name: 'beta', master: null, indexes: { logs: ['1'] } },
      { id: 'id3', name: 'gamma', master: null, indexes: { logs: ['0'] } },
    ]);
    const moving = routing.nodes[1].indexes[0].shards.get('1')!;
    expect(moving).toMatchObject({ state: 'RELOCATING', relocating_node: 'id3' });
    expect(relocationTargetName(moving, nodesById)).toBe('gamma');
    // A target that "_nodes" does not know keeps the name the listing gave.
    expect(relocationTargetName(routing.nodes[0].indexes[0].shards.get('0')!, nodesById)).toBe('far away');
    expect(relocationTargetName(routing.nodes[2].indexes[0].shards.get('0')!, nodesById)).toBeNull();
    // In the cluster state the copy being built on the target points back to its source.
    expect(relocationTargetName({ index: 'logs', shard: '1', primary: false, state: 'INITIALIZING', relocating_node: 'id1' }, nodesById)).toBeNull();
  });

  it('tells master-eligible nodes by their roles', () => {
    expect(['id1', 'id2', 'id3', 'id4', 'id5', 'missing'].map((id) => nodeCanBeMaster(id, nodesById))).toEqual([
      false,
      false,
      true,
      true,
      false,
      false,
    ]);
  });
});

describe('readCatNodeCell', () => {
  it.each([
    ['node-1', 'node-1', null],
    ['  node 1  ', 'node 1', null],
    ['node-1 -> 127.0.0.1 abc node-2', 'node-1', { id: 'abc', name: 'node-2' }],
    ['node-1 -> 127.0.0.1  abc  node two ', 'node-1', { id: 'abc', name: 'node two' }],
    ['node-1 -> 127.0.0.1 abc', 'node-1', { id: 'abc', name: 'abc' }],
    // Cells that do not read as a move stay one node name, as listed.
    ['node-1 -> 127.0.0.1', 'node-1', null],
    ['-> 127.0.0.1 abc node-2', '-> 127.0.0.1 abc node-2', null],
    ['a->b', 'a->b', null],
  ])('%j', (text, node, relocatingTo) => {
    expect(readCatNodeCell(text)).toEqual({ node, relocatingTo });
  });
});
