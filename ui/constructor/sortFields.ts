// Which mapped fields a search can be sorted by: those with doc values by default (keywords,
// numbers, dates, booleans, addresses). Text fields are analysed and refuse sorting. A field
// inside a nested object sorts with its nested path named in the clause.
import { nestedPathOf, type FieldRecord } from './fieldMappings';
import type { SortRow } from './queryModel';

const SORTABLE_TYPES = new Set([
  'keyword',
  'constant_keyword',
  'long',
  'integer',
  'short',
  'byte',
  'double',
  'float',
  'half_float',
  'scaled_float',
  'unsigned_long',
  'date',
  'date_nanos',
  'boolean',
  'ip',
  'version',
]);

export function isSortableField(field: FieldRecord): boolean {
  return typeof field.esType === 'string' && SORTABLE_TYPES.has(field.esType);
}

export function sortableFields(fields: readonly FieldRecord[]): FieldRecord[] {
  return fields.filter(isSortableField);
}

/** Whether the mapping knows `name` as a sortable field (under any mapping type). */
export function isSortableName(fields: readonly FieldRecord[], name: string): boolean {
  const wanted = name.trim();
  return wanted !== '' && fields.some((field) => field.name === wanted && isSortableField(field));
}

/**
 * Sets each sort row's nested path from the field list. With no field list the rows keep theirs,
 * so a sort restored from history keeps its nested paths until a mapping is known.
 */
export function resolveSortNestedPaths(rows: SortRow[], fields: readonly FieldRecord[]): void {
  if (fields.length === 0) return;
  for (const row of rows) {
    const path = row.field.trim() ? nestedPathOf(fields, null, row.field) : undefined;
    if (path) {
      if (row.nestedPath !== path) row.nestedPath = path;
    } else if (row.nestedPath !== undefined) {
      delete row.nestedPath;
    }
  }
}
