import { describe, expect, it } from 'vitest';
import { nextScreenSort, sortedOrder } from './tableSort';

describe('nextScreenSort', () => {
  it.each([
    ['the first click sorts ascending', null, 2, { column: 2, direction: 'asc' }],
    ['a second click reverses', { column: 2, direction: 'asc' as const }, 2, { column: 2, direction: 'desc' }],
    ['a third click reverses again', { column: 2, direction: 'desc' as const }, 2, { column: 2, direction: 'asc' }],
    ['another column starts ascending', { column: 2, direction: 'desc' as const }, 0, { column: 0, direction: 'asc' }],
  ])('%s', (_n, current, column, next) => {
    expect(nextScreenSort(current, column)).toEqual(next);
  });
});

describe('sortedOrder', () => {
  const order = (cells: string[], direction: 'asc' | 'desc') =>
    sortedOrder((i) => cells[i], cells.length, direction).map((i) => cells[i]);

  it.each([
    ['numbers as numbers, not as text', ['10', '9', '-2', '1.5', '1e3'], 'asc', ['-2', '1.5', '9', '10', '1e3']],
    ['descending', ['10', '9', '100'], 'desc', ['100', '10', '9']],
    ['texts by locale, digit runs as numbers', ['item10', 'Item2', 'apple'], 'asc', ['apple', 'Item2', 'item10']],
    ['empty cells last in both directions (asc)', ['', 'b', '', 'a'], 'asc', ['a', 'b', '', '']],
    ['empty cells last in both directions (desc)', ['', 'b', 'a'], 'desc', ['b', 'a', '']],
    ['numbers among texts compare as texts', ['b', '2', 'a', '10'], 'asc', ['2', '10', 'a', 'b']],
  ])('%s', (_n, cells, direction, expected) => {
    expect(order(cells, direction as 'asc' | 'desc')).toEqual(expected);
  });

  it('is stable: equal cells keep their order', () => {
    const rows = [['x', 'a'], ['y', 'b'], ['x', 'c']];
    expect(sortedOrder((i) => rows[i][0], rows.length, 'desc').map((i) => rows[i][1])).toEqual(['b', 'a', 'c']);
  });
});
