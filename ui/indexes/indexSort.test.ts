import { describe, expect, it } from 'vitest';
import type { IndexRow } from './indexRows';
import { nextSort, sortIndexRows } from './indexSort';

function row(name: string, fields: Partial<IndexRow> = {}): IndexRow {
  return { name, health: 'green', status: 'open', primaries: 1, replicas: 1, docs: null, deletedDocs: 0, storeBytes: null, primaryBytes: null, created: null, aliases: [], dataStream: null, ...fields };
}

const rows = [row('b', { storeBytes: 900, docs: 2 }), row('a', { storeBytes: 10000, docs: 10 }), row('c', { storeBytes: null }), row('d', { storeBytes: 900, aliases: ['x'] })];
const names = (list: IndexRow[]) => list.map((entry) => entry.name);

describe('sortIndexRows', () => {
  it.each([
    // Numbers as numbers (900 < 10000, where text would put "10000" first), equal values by name, unknown last.
    ['storeBytes', false, ['b', 'd', 'a', 'c']],
    ['storeBytes', true, ['a', 'b', 'd', 'c']],
    ['docs', true, ['a', 'b', 'c', 'd']],
    ['name', true, ['d', 'c', 'b', 'a']],
    ['aliases', false, ['d', 'a', 'b', 'c']],
  ] as const)('by %s, descending %s', (column, descending, expected) => {
    expect(names(sortIndexRows(rows, { column, descending }))).toEqual(expected);
  });

  // The cluster sends rows in name order; a list already so is confirmed, not sorted, and still copied.
  const inOrder = [...rows].sort((x, y) => (x.name < y.name ? -1 : 1));
  it.each([
    ['out of name order', rows],
    ['in name order', inOrder],
  ])('leaves a given list %s as it was, and sorts it the same', (_, given) => {
    const before = names(given);
    for (const descending of [false, true]) {
      expect(names(sortIndexRows(given, { column: 'name', descending }))).toEqual(descending ? ['d', 'c', 'b', 'a'] : ['a', 'b', 'c', 'd']);
      expect(names(sortIndexRows(given, { column: 'storeBytes', descending }))).toEqual(descending ? ['a', 'b', 'd', 'c'] : ['b', 'd', 'a', 'c']);
    }
    expect(names(given)).toEqual(before);
  });
});

describe('nextSort', () => {
  it.each([
    [{ column: 'name', descending: false }, 'name', { column: 'name', descending: true }],
    [{ column: 'name', descending: true }, 'name', { column: 'name', descending: false }],
    [{ column: 'name', descending: false }, 'storeBytes', { column: 'storeBytes', descending: true }],
    [{ column: 'storeBytes', descending: true }, 'health', { column: 'health', descending: false }],
  ] as const)('%j clicked on %s gives %j', (current, column, expected) => {
    expect(nextSort(current, column)).toEqual(expected);
  });
});
