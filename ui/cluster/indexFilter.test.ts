import { describe, expect, it } from 'vitest';
import type { ClusterNode } from './clusterLayout';
import { collectIndexNames, filterHints, filterIndexNameHints, filterIndexesByName, nodePassesIndexFilter } from './indexFilter';

const node = (id: string, ...names: string[]): ClusterNode => ({
  id,
  name: id,
  master: null,
  indexes: names.map((name) => ({ name, shards: new Map() })),
});

describe('index filter', () => {
  it.each([
    ['', ['logs-app', 'logs', 'Metrics']],
    ['  logs ', ['logs-app', 'logs']],
    ['LOGS', []],
    ['metrics', []],
  ])('filter %j keeps %j, letter case counting', (filter, kept) => {
    expect(filterIndexesByName(node('n', 'logs-app', 'logs', 'Metrics').indexes, filter).map((i) => i.name)).toEqual(kept);
  });

  it('never lets a node without indexes pass, even with an empty filter', () => {
    expect(nodePassesIndexFilter(node('empty'), '')).toBe(false);
    expect(nodePassesIndexFilter(node('full', 'a'), ' ')).toBe(true);
    expect(nodePassesIndexFilter(node('full', 'a'), 'b')).toBe(false);
  });

  it('offers every known name once, sorted, matching in any letter case, at most 50', () => {
    const names = collectIndexNames([node('a', 'logs', 'b'), node('b', 'logs')], { meta: {} }, ['catalog', 'b']);
    expect(names).toEqual(['b', 'catalog', 'logs', 'meta']);
    expect(filterIndexNameHints(names, 'LOGS')).toEqual(['logs']);
    expect(filterIndexNameHints(names, '  ')).toEqual(names);
    const many = Array.from({ length: 80 }, (_, i) => `i${i}`);
    expect(filterIndexNameHints(many, '')).toHaveLength(50);
    expect(filterHints(many, 'i1', 3)).toEqual(['i1', 'i10', 'i11']);
  });
});
