// Sorting the rows a table shows by one of its columns, on screen only.

export type SortDirection = 'asc' | 'desc';

export interface ScreenSort {
  column: number;
  direction: SortDirection;
}

/** A header click: a new column sorts ascending, the same column again reverses. */
export function nextScreenSort(current: ScreenSort | null, column: number): ScreenSort {
  if (current !== null && current.column === column) {
    return { column, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  }
  return { column, direction: 'asc' };
}

const NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/**
 * Cells that are both numbers compare as numbers, other texts by the locale with digit runs as
 * numbers; an empty cell comes after every value in both directions.
 */
export function compareCells(a: string, b: string): number {
  if (NUMBER.test(a) && NUMBER.test(b)) return Number(a) - Number(b);
  return collator.compare(a, b);
}

/**
 * The positions of the rows in sorted order (stable: equal cells keep their order). Each row's
 * cell is read once, so a large table sorts in one pass of comparisons.
 */
export function sortedOrder(cellOf: (row: number) => string, count: number, direction: SortDirection): number[] {
  const keys = new Array<string>(count);
  // Each cell's number (NaN for a text) is read once, not at every comparison.
  const numbers = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    const key = cellOf(i);
    keys[i] = key;
    numbers[i] = NUMBER.test(key) ? Number(key) : NaN;
  }
  const order = Array.from({ length: count }, (_, i) => i);
  const sign = direction === 'asc' ? 1 : -1;
  order.sort((x, y) => {
    const a = keys[x];
    const b = keys[y];
    if (a === '' || b === '') return a === b ? x - y : a === '' ? 1 : -1;
    const m = numbers[x];
    const n = numbers[y];
    const compared = m === m && n === n ? m - n : collator.compare(a, b);
    return sign * compared || x - y;
  });
  return order;
}
