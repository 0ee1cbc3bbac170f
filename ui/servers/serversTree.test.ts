import { describe, expect, it } from 'vitest';
import { sanitizeServerEntry, sanitizeServerList } from './serverEntry';
import type { ServerEntry } from './serverEntry';
import { aliasOfHost, canMoveEntry, descendantGroupIds, flattenTree, moveEntry, withoutEntry } from './serversTree';

const group = (id: string, name: string, group_id?: string, fixed = false): ServerEntry => ({
  id,
  name,
  is_group: true,
  fixed,
  ...(group_id ? { group_id } : {}),
});
const host = (id: string, name: string, url: string, group_id?: string): ServerEntry => ({
  id,
  name,
  is_group: false,
  host: url,
  ...(group_id ? { group_id } : {}),
});

// B contains A contains N; C is a sibling of B; F is fixed. Children deliberately stand away
// from their groups in the array.
const tree: ServerEntry[] = [
  host('n', 'N', 'http://n:9200', 'A'),
  group('B', 'Prod'),
  host('x', 'X', 'http://127.0.0.1:9200'),
  group('A', 'EU', 'B'),
  group('C', 'Dev'),
  host('c1', 'C1', 'http://c1:9200', 'C'),
  host('b1', 'B1', 'http://b1:9200', 'B'),
  group('F', 'Fixed', undefined, true),
  group('A2', 'Deep', 'A'),
  host('d', 'D', 'http://d:9200', 'A2'),
];
const ids = (list: ServerEntry[] | null) => list?.map((e) => e.id);

describe('reading stored entries', () => {
  it.each([
    [{ id: 5, name: 'G', is_group: 1, fixed: 'yes', group_id: 7 }, { id: '5', name: 'G', is_group: true, fixed: false, group_id: '7' }],
    [{ id: 'g', is_group: true, fixed: true, group_id: null }, { id: 'g', name: '', is_group: true, fixed: true }],
    [{ id: 'h', name: 'H', host: ' localhost:9200/ ', group_id: 'g', fixed: true }, { id: 'h', name: 'H', is_group: false, host: 'http://127.0.0.1:9200', group_id: 'g' }],
    [{ id: 'h', name: 7, host: 'es', is_group: 'true' }, { id: 'h', name: '', is_group: false, host: 'http://es' }],
    [{ id: 'h', name: 'no host' }, null],
    [{ id: 'h', host: '   ' }, null],
    [{ id: 'h', host: 9200 }, null],
    [{ id: null, host: 'es' }, null],
    [{ id: { x: 1 }, is_group: true }, null],
    ['text', null],
    [[1], null],
    [null, null],
  ])('%j', (stored, expected) => {
    expect(sanitizeServerEntry(stored)).toEqual(expected);
  });

  it('drops only the bad elements of a list, and reads a non-list as empty', () => {
    expect(ids(sanitizeServerList([{ id: 1, host: 'a' }, 'junk', { id: 2 }, { id: 3, is_group: true }]))).toEqual(['1', '3']);
    expect(sanitizeServerList({ 0: { id: 1, host: 'a' } })).toEqual([]);
    expect(sanitizeServerList(null)).toEqual([]);
  });
});

describe('tree terms', () => {
  it('collects nested groups at any depth, never hosts', () => {
    expect([...descendantGroupIds(tree, 'B')].sort()).toEqual(['A', 'A2', 'B']);
    expect([...descendantGroupIds(tree, 'C')]).toEqual(['C']);
  });

  it.each([
    ['http://n:9200', 'EU / N'],
    ['localhost:9200', 'X'],
    ['http://d:9200/', 'Deep / D'],
    ['http://unknown:9200', null],
  ])('alias of %s is %j', (text, alias) => {
    expect(aliasOfHost(tree, text)).toBe(alias);
  });

  it('has no alias for an unnamed host and shows the name alone when its group is missing', () => {
    expect(aliasOfHost([host('1', '', 'http://a')], 'a')).toBe(null);
    expect(aliasOfHost([host('1', 'Lone', 'http://a', 'gone')], 'a')).toBe('Lone');
  });

  it('removes a group with everything inside it and nothing else', () => {
    expect(ids(withoutEntry(tree, tree[1]))).toEqual(['x', 'C', 'c1', 'F']);
    expect(ids(withoutEntry(tree, tree[2]))).toEqual(['n', 'B', 'A', 'C', 'c1', 'b1', 'F', 'A2', 'd']);
  });
});

describe('moving entries', () => {
  it.each<[string, string, string | null, boolean]>([
    ['unknown entry', 'nope', null, false],
    ['fixed group anywhere', 'F', null, false],
    ['group to the top level', 'A', null, true],
    ['group into itself', 'B', 'B', false],
    ['group into a group inside it', 'B', 'A2', false],
    ['group into a sibling group', 'A', 'C', true],
    ['host anywhere, even a missing group', 'n', 'missing', true],
  ])('%s', (_name, id, target, allowed) => {
    expect(canMoveEntry(tree, id, target)).toBe(allowed);
    if (!allowed) expect(moveEntry(tree, id, target, 0)).toBe(null);
  });

  const siblings = [host('1', 'one', 'http://1'), host('2', 'two', 'http://2'), host('3', 'three', 'http://3')];
  it.each([
    ['1', 3, ['2', '3', '1']],
    ['1', 0, ['1', '2', '3']],
    ['1', 1, ['1', '2', '3']],
    ['1', 2, ['2', '1', '3']],
    ['3', 0, ['3', '1', '2']],
    ['2', 99, ['1', '3', '2']],
    ['2', -5, ['2', '1', '3']],
  ])('moves %s to index %i among siblings', (id, index, order) => {
    expect(ids(moveEntry(siblings, id, null, index))).toEqual(order);
  });

  it('appends to another group at its child count and writes the list in tree order', () => {
    const moved = moveEntry(tree, 'x', 'B', 2)!;
    expect(ids(moved)).toEqual(['B', 'A', 'n', 'A2', 'd', 'b1', 'x', 'C', 'c1', 'F']);
    expect(moved.find((e) => e.id === 'x')!.group_id).toBe('B');
    expect(tree.find((e) => e.id === 'x')!.group_id).toBeUndefined();
  });

  it('moves a nested group to the top level with its content', () => {
    const moved = moveEntry(tree, 'A', null, 1)!;
    expect(ids(moved)).toEqual(['B', 'b1', 'A', 'n', 'A2', 'd', 'x', 'C', 'c1', 'F']);
    expect('group_id' in moved.find((e) => e.id === 'A')!).toBe(false);
  });

  it('keeps entries of missing groups at the end instead of losing them', () => {
    const list = [host('o', 'orphan', 'http://o', 'gone'), host('1', 'one', 'http://1'), host('2', 'two', 'http://2')];
    expect(ids(moveEntry(list, '2', null, 0))).toEqual(['2', '1', 'o']);
    const cycle = [group('p', 'P', 'q'), group('q', 'Q', 'p'), host('1', 'one', 'http://1')];
    expect(ids(flattenTree(cycle))).toEqual(['1', 'p', 'q']);
  });
});
