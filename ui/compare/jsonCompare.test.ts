import { describe, expect, it } from 'vitest';
import {
  canonicalJson,
  computeCompareView,
  diffKindByPath,
  diffPaths,
  differingPaths,
  filterMatchingPaths,
  jsonEqual,
  labelOf,
  leafValues,
  makeCompareSlot,
  parseFilterTerms,
  pathRows,
  peerValuesFor,
  readCompareSlots,
  sanitizeCompareSlot,
  type CompareSlot,
} from './jsonCompare';

const sorted = (s: Set<string>) => [...s].sort();

describe('leafValues', () => {
  it.each([
    ['nested object and list', { a: { b: [1, 2] }, c: {} }, [['a.b.0', 1], ['a.b.1', 2], ['c', {}]]],
    ['scalar at the top', 42, [['(root)', 42]]],
    ['empty list at the top', [], [['(root)', []]]],
    ['null member', { n: null }, [['n', null]]],
    ['dotted member names are not escaped', { 'a.b': 1, a: { c: 2 } }, [['a.b', 1], ['a.c', 2]]],
    ['empty member name', { '': { x: 1 } }, [['.x', 1]]],
    ['prototype names', JSON.parse('{"__proto__":{"x":1},"constructor":{}}'), [['__proto__.x', 1], ['constructor', {}]]],
  ])('%s', (_n, value, entries) => {
    expect([...leafValues(value)]).toEqual(entries);
  });

  it('flattens thousands of nesting levels', () => {
    let deep: unknown = 1;
    for (let i = 0; i < 30000; i++) deep = [deep];
    const [[path, value]] = [...leafValues(deep)];
    expect(path.split('.')).toHaveLength(30000);
    expect(value).toBe(1);
  });
});

describe('equality', () => {
  it.each([
    [{ a: 1, b: 2 }, { b: 2, a: 1 }, true],
    [1, 1.0, true],
    [1, '1', false],
    [null, 0, false],
    [{}, [], false],
    [[1, 2], [2, 1], false],
    [undefined, null, false],
    [{ x: [{ b: 1, a: 2 }] }, { x: [{ a: 2, b: 1 }] }, true],
  ])('%j vs %j', (a, b, equal) => {
    expect(jsonEqual(a, b)).toBe(equal);
  });

  it('prints members sorted by name and survives deep nesting', () => {
    expect(canonicalJson({ b: [1, { d: 'x', c: null }], a: 'q"' })).toBe('{"a":"q\\"","b":[1,{"c":null,"d":"x"}]}');
    let deep: unknown = {};
    for (let i = 0; i < 20000; i++) deep = { k: deep };
    expect(canonicalJson(deep).length).toBe(20000 * 6 + 2);
  });
});

describe('differences', () => {
  it.each([
    ['type change at the same path', { n: 1 }, { n: '1' }, [], [], ['n']],
    ['array order counts', { tags: ['x', 'y'] }, { tags: ['y', 'x'] }, [], [], ['tags.0', 'tags.1']],
    ['array and object with positional names are equal', { a: [1, 2] }, { a: { 0: 1, 1: 2 } }, [], [], []],
    ['leaf turning into a container', { a: {} }, { a: { x: 1 } }, ['a'], ['a.x'], []],
    ['member order never matters', { a: 1, b: { c: 2, d: 3 } }, { b: { d: 3, c: 2 }, a: 1 }, [], [], []],
    ['null against 0', { v: null }, { v: 0 }, [], [], ['v']],
    ['scalars at the top', 'x', 'y', [], [], ['(root)']],
    ['object against a scalar', { a: 1 }, 5, ['a'], ['(root)'], []],
  ])('%s', (_n, a, b, onlyA, onlyB, changed) => {
    const d = diffPaths(a, b);
    expect([sorted(d.onlyA), sorted(d.onlyB), sorted(d.changed)]).toEqual([onlyA, onlyB, changed]);
    expect(sorted(differingPaths(a, b))).toEqual([...onlyA, ...onlyB, ...changed].sort());
  });

  const A = { id: 1, name: 'red shoe', price: 10, gone: true, tags: ['a'] };
  const B = { id: 1, name: 'blue shoe', price: 12, added: null, tags: ['a'] };

  it('names the kind of every differing path', () => {
    expect(Object.fromEntries(diffKindByPath(A, B))).toEqual({
      name: 'changed',
      price: 'changed',
      gone: 'onlyA',
      added: 'onlyB',
    });
  });

  it('lists every path once with both values and the equality flag', () => {
    const rows = pathRows(A, B);
    expect(rows.map((r) => r.path).sort()).toEqual(['added', 'gone', 'id', 'name', 'price', 'tags.0']);
    const added = rows.find((r) => r.path === 'added')!;
    expect([added.hasA, added.hasB, added.b, added.equal]).toEqual([false, true, null, false]);
    expect(rows.find((r) => r.path === 'id')!.equal).toBe(true);
  });

  it('gives each side the values of the other one at differing paths', () => {
    const forA = peerValuesFor(A, B, 'A');
    expect(Object.fromEntries(forA)).toEqual({ name: 'blue shoe', price: 12, gone: undefined, added: null });
    expect(forA.has('gone')).toBe(true);
    expect(peerValuesFor(A, B, 'B').get('name')).toBe('red shoe');
    expect(peerValuesFor(A, B, 'B').has('id')).toBe(false);
  });
});

describe('filter', () => {
  it.each([
    ['price, red', ['price', 'red']],
    [' , a ,, b ', ['a', 'b']],
    ['', []],
  ])('terms of %j', (text, terms) => {
    expect(parseFilterTerms(text)).toEqual(terms);
  });

  const A = { price: 10, colour: 'Red', n: null, e: {}, flag: true, same: 'red', big: 1e21, id: 'x' };
  const B = { price: 12, colour: 'green', n: null, e: [], flag: false, same: 'red', big: 1e21, id: 'y' };
  it.each([
    ['terms are alternatives over paths and values', ['price', 'red'], false, ['colour', 'price', 'same']],
    ['only differing paths in diff mode', ['price', 'red'], true, ['colour', 'price']],
    ['letter case is ignored', ['GREEN'], false, ['colour']],
    ['null matches null values exactly', ['null'], false, ['n']],
    ['a prefix of null does not match a null value', ['nul'], false, []],
    ['empty containers match their JSON text', ['[]'], false, ['e']],
    ['booleans by their text', ['fals'], false, ['flag']],
    ['numbers by their shortest text', ['e+21'], false, ['big']],
    ['no terms in diff mode: the differing paths', [], true, ['colour', 'e', 'flag', 'id', 'price']],
    ['no terms in full mode: nothing', [], false, []],
  ])('%s', (_n, terms, onlyDiff, expected) => {
    expect(sorted(filterMatchingPaths(A, B, terms, onlyDiff))).toEqual(expected);
  });
});

describe('computeCompareView', () => {
  const slot = (data: unknown): CompareSlot => makeCompareSlot('h', null, data, 1);
  const same = slot({ a: 1, b: 2 });
  const reordered = slot({ b: 2, a: 1 });

  it('is not comparing while a slot is empty', () => {
    const view = computeCompareView(same, null, 'diff', 'a');
    expect([view.comparing, view.noDifferences, view.noMatches, view.left.pathHighlights]).toEqual([false, false, false, null]);
  });

  it.each([
    ['equal documents in diff mode', 'diff', '', true, false, 0],
    ['equal documents in full mode are unrestricted', 'full', '', false, false, null],
    ['a filter on equal documents in diff mode finds no matches', 'diff', 'a', false, true, 0],
    ['a filter in full mode restricts to matches', 'full', 'b', false, false, 1],
  ] as const)('%s', (_n, mode, filter, noDiff, noMatch, visible) => {
    const view = computeCompareView(same, reordered, mode, filter);
    expect(view.comparing).toBe(true);
    expect(view.noDifferences).toBe(noDiff);
    expect(view.noMatches).toBe(noMatch);
    expect(view.left.onlyPaths === null ? null : view.left.onlyPaths.size).toBe(visible);
  });

  it('hands each panel the shared kinds and its own peer values', () => {
    const view = computeCompareView(slot({ s: 'kitten' }), slot({ s: 'knitting' }), 'diff', '');
    expect(view.left.pathHighlights!.get('s')).toBe('changed');
    expect(view.left.peerValues!.get('s')).toBe('knitting');
    expect(view.right.peerValues!.get('s')).toBe('kitten');
    expect([...view.right.onlyPaths!]).toEqual(['s']);
  });
});

describe('slots', () => {
  it.each([
    [{ _id: 'abc' }, 'abc'],
    [{ _id: 7 }, '7'],
    [{ _id: '' }, '(no _id)'],
    [{ _id: null }, '(no _id)'],
    [{}, '(no _id)'],
    [42, '(no _id)'],
    [[{ _id: 'x' }], '(no _id)'],
  ])('label of %j', (data, label) => {
    expect(labelOf(data)).toBe(label);
  });

  it('makes slots with a fresh id and the given time', () => {
    const a = makeCompareSlot('http://h:9200', 'prod', { _id: 'q' }, 5);
    const b = makeCompareSlot('manual', null, 42, 6);
    expect(a).toMatchObject({ host: 'http://h:9200', alias: 'prod', label: 'q', addedAt: 5 });
    expect(b.label).toBe('(no _id)');
    expect(a.id).not.toBe(b.id);
    expect(a.id.length).toBeGreaterThan(8);
  });

  const valid = { id: 's1', host: 'h', alias: ' x ', label: 'L', addedAt: 3, data: { v: 1 } };
  it.each([
    ['a valid slot stays as it is', valid, valid],
    ['blank alias, empty label and missing time get defaults', { id: 's', host: 'h', alias: '  ', label: '', data: 1 },
      { id: 's', host: 'h', alias: null, label: '(no _id)', addedAt: 99, data: 1 }],
    ['empty id', { ...valid, id: '' }, null],
    ['host that is not text', { ...valid, host: 1 }, null],
    ['not an object', 'slot', null],
    ['a list', [valid], null],
  ])('sanitize: %s', (_n, value, expected) => {
    expect(sanitizeCompareSlot(value, 99)).toEqual(expected);
  });

  const s = (id: string) => ({ ...valid, id });
  it.each([
    ['object form', { left: s('a'), right: null }, 'a', null],
    ['object form with one invalid side', { left: { id: '' }, right: s('b') }, null, 'b'],
    ['older list form takes the first two valid slots', [null, s('a'), 'junk', s('b'), s('c')], 'a', 'b'],
    ['list with one slot', [s('a')], 'a', null],
    ['object without left or right', { other: s('a') }, null, null],
    ['corrupt text', '{not json', null, null],
    ['nothing stored', null, null, null],
    ['a number', 5, null, null],
  ])('read: %s', (_n, stored, left, right) => {
    const slots = readCompareSlots(stored, 1);
    expect([slots.left?.id ?? null, slots.right?.id ?? null]).toEqual([left, right]);
  });
});
