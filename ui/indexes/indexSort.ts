// Sorting the Indexes view by one of its columns; numbers compare as numbers, unknown values last.
import type { IndexRow } from './indexRows';

export const INDEX_COLUMNS = [
  'name',
  'health',
  'status',
  'primaries',
  'replicas',
  'docs',
  'deletedDocs',
  'storeBytes',
  'primaryBytes',
  'aliases',
  'created',
] as const;
export type IndexColumn = (typeof INDEX_COLUMNS)[number];

export interface IndexSort {
  column: IndexColumn;
  descending: boolean;
}

export const DEFAULT_SORT: IndexSort = { column: 'name', descending: false };

const NUMERIC = new Set<IndexColumn>(['primaries', 'replicas', 'docs', 'deletedDocs', 'storeBytes', 'primaryBytes', 'created']);

export function isNumericColumn(column: IndexColumn): boolean {
  return NUMERIC.has(column);
}

function keyOf(row: IndexRow, column: Exclude<IndexColumn, 'name'>): string | number | null {
  if (column === 'aliases') return row.aliases.length === 0 ? null : row.aliases.join(',');
  const value = row[column];
  if (typeof value === 'string') return value === '' ? null : value;
  return value;
}

const byName = (a: IndexRow, b: IndexRow) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

/** The rows in name order: the cluster sends them so, which one pass confirms without sorting. */
function inNameOrder(rows: readonly IndexRow[]): IndexRow[] {
  for (let i = 1; i < rows.length; i++) {
    if (rows[i - 1].name > rows[i].name) return rows.slice().sort(byName);
  }
  return rows.slice();
}

/** A sorted copy; rows of equal value keep name order, and unknown values stay last either way. */
export function sortIndexRows(rows: readonly IndexRow[], sort: IndexSort): IndexRow[] {
  const named = inNameOrder(rows);
  const column = sort.column;
  if (column === 'name') return sort.descending ? named.reverse() : named;
  const sign = sort.descending ? -1 : 1;
  // Positions in name order are sorted, each row's key read once; equal keys fall back to the position.
  const keys = named.map((row) => keyOf(row, column));
  const order = named.map((_, i) => i);
  order.sort((a, b) => {
    const x = keys[a];
    const y = keys[b];
    if (x === null || y === null) {
      if (x === y) return a - b;
      return x === null ? 1 : -1;
    }
    const compared = x < y ? -1 : x > y ? 1 : 0;
    return compared === 0 ? a - b : sign * compared;
  });
  return order.map((i) => named[i]);
}

/** The sort after a click on a column's header: the same column again reverses it. */
export function nextSort(current: IndexSort, column: IndexColumn): IndexSort {
  if (current.column === column) return { column, descending: !current.descending };
  // Sizes and counts are most useful largest first.
  return { column, descending: isNumericColumn(column) };
}
