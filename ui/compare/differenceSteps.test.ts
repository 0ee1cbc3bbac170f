import { describe, expect, it } from 'vitest';
import { orderDifferences, shownDifferences, stepDifference } from './differenceSteps';
import { compareDocuments, computeCompareView, type CompareMode } from './jsonCompare';

describe('orderDifferences', () => {
  it.each([
    ['identical documents', { a: 1, b: [1] }, { b: [1], a: 1 }, []],
    ['A order, additions of B after the path they follow in B', { a: 1, b: 2, c: 3 }, { a: 1, b: 9, x: 5, c: 3, y: 6 }, ['b', 'x', 'y']],
    ['member order of B does not reorder A', { a: 1, b: 2, gone: 0 }, { b: 3, n: 4, a: 1 }, ['b', 'n', 'gone']],
    ['additions before every shared path come before the first shared one', { only: 1, m: 1, k: 2 }, { z: 0, m: 1, k: 3 }, ['only', 'z', 'k']],
    ['nothing shared: A first, then B', { a: {} }, { a: { x: 1 }, b: 2 }, ['a', 'a.x', 'b']],
    ['lists keep their positions', { tags: ['x', 'y'], n: 1 }, { tags: ['y', 'x', 'z'], n: 1 }, ['tags.0', 'tags.1', 'tags.2']],
    ['a scalar at the top', 1, '1', ['(root)']],
  ])('%s', (_name, a, b, expected) => {
    const order = orderDifferences(compareDocuments(a, b));
    expect(order).toEqual(expected);
    const diff = compareDocuments(a, b);
    expect(new Set(order)).toEqual(new Set([...diff.onlyA, ...diff.onlyB, ...diff.changed]));
  });
});

describe('stepDifference', () => {
  it.each([
    [0, null, 1, null],
    [0, null, -1, null],
    [3, null, 1, 0],
    [3, null, -1, 2],
    [3, 0, 1, 1],
    [3, 1, -1, 0],
    [3, 2, 1, 0],
    [3, 0, -1, 2],
    [1, 0, 1, 0],
    [1, 0, -1, 0],
    // A position left over from a longer list starts again at an end.
    [3, 5, 1, 0],
    [3, 5, -1, 2],
  ] as const)('%i differences, at %s, step %i → %s', (count, current, direction, expected) => {
    expect(stepDifference(count, current, direction)).toBe(expected);
  });
});

describe('the differences the view steps through', () => {
  const a = { name: 'red shoe', price: 10, size: 40, extra: true };
  const b = { price: 12, name: 'blue shoe', size: 40 };
  it.each<[CompareMode, string, string[]]>([
    ['full', '', ['name', 'price', 'extra']],
    ['diff', '', ['name', 'price', 'extra']],
    // A filter that also keeps an equal path shows it, but there is no difference to visit there.
    ['full', 'size, price', ['price']],
    ['full', 'shoe', ['name']],
    ['full', 'nothing', []],
  ])('mode %s, filter "%s"', (mode, filter, expected) => {
    const slot = (data: unknown) => ({ id: 'x', host: 'h', alias: null, label: 'x', addedAt: 1, data });
    expect(computeCompareView(slot(a), slot(b), mode, filter).steps).toEqual(expected);
  });

  it('keeps only the shown paths, in order', () => {
    expect(shownDifferences(['c', 'a', 'b'], new Set(['b', 'c']))).toEqual(['c', 'b']);
    expect(shownDifferences(['c', 'a'], null)).toEqual(['c', 'a']);
  });
});
