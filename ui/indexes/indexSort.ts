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

function keyOf(row: IndexRow, column: IndexColumn): string | number | null {
  if (column === 'aliases') return row.aliases.length === 0 ? null : row.aliases.join(',');
  const value = row[column];
  if (typeof value === 'string') return value === '' ? null : value;
  return value;
}

const byName = (a: IndexRow, b: IndexRow) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

/** A sorted copy; rows of equal value keep name order, and unknown values stay last either way. */
export function sortIndexRows(rows: readonly IndexRow[], sort: IndexSort): IndexRow[] {
  const sign = sort.descending ? -1 : 1;
  const keyed = rows.map((row) => ({ row, key: keyOf(row, sort.column) }));
  keyed.sort((a, b) => {
    if (a.key === null || b.key === null) {
      if (a.key === b.key) return byName(a.row, b.row);
      return a.key === null ? 1 : -1;
    }
    const order = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
    return order === 0 ? byName(a.row, b.row) : sign * order;
  });
  return keyed.map((entry) => entry.row);
}

/** The sort after a click on a column's header: the same column again reverses it. */
export function nextSort(current: IndexSort, column: IndexColumn): IndexSort {
  if (current.column === column) return { column, descending: !current.descending };
  // Sizes and counts are most useful largest first.
  return { column, descending: isNumericColumn(column) };
}
