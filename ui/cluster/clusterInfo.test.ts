import { describe, expect, it } from 'vitest';
import { healthMessageKey, parseClusterHealth, parseNodesInfo } from './clusterInfo';

describe('parseNodesInfo', () => {
  it.each([
    [
      { cluster_name: 'zt', _nodes: { total: 3, successful: 2, failed: 1 }, nodes: { a: { name: 'A' } } },
      { clusterName: 'zt', nodesTotal: 3, nodesSuccessful: 2, nodesFailed: 1, nodesById: { a: { name: 'A' } } },
    ],
    [
      { cluster_name: 5, _nodes: { total: '3' }, nodes: [] },
      { clusterName: null, nodesTotal: null, nodesSuccessful: null, nodesFailed: null, nodesById: {} },
    ],
    ['text', { clusterName: null, nodesTotal: null, nodesSuccessful: null, nodesFailed: null, nodesById: {} }],
  ])('%j', (answer, expected) => {
    expect(parseNodesInfo(answer)).toEqual(expected);
  });
});

describe('parseClusterHealth', () => {
  it.each([
    [{ status: 'YELLOW', number_of_nodes: 1, active_primary_shards: 8, active_shards: 10, unassigned_shards: 2 }, 'yellow', 8, 2],
    [{ status: 'green', active_shards: 10 }, 'green', 10, null],
    [{ status: 'purple', unassigned_shards: Infinity }, 'unknown', null, null],
    [null, 'unknown', null, null],
  ])('%j', (answer, status, active, unassigned) => {
    const health = parseClusterHealth(answer);
    expect([health.status, health.activeShards, health.unassignedShards]).toEqual([status, active, unassigned]);
  });

  it.each([
    ['green', 'cluster.healthGreen'],
    ['yellow', 'cluster.healthYellow'],
    ['red', 'cluster.healthRed'],
    ['unknown', 'cluster.healthUnknown'],
    ['toString', 'cluster.healthUnknown'],
  ])('%s reads %s', (status, key) => {
    expect(healthMessageKey(status)).toBe(key);
  });
});
