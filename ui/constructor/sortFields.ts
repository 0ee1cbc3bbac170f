// Which mapped fields a search can be sorted by: those with doc values by default (keywords,
// numbers, dates, booleans, addresses). Text fields are analysed and refuse sorting; fields
// inside a nested object need a nested sort the rows do not build.
import type { FieldRecord } from './fieldMappings';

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
  return !field.nestedPath && typeof field.esType === 'string' && SORTABLE_TYPES.has(field.esType);
}

export function sortableFields(fields: readonly FieldRecord[]): FieldRecord[] {
  return fields.filter(isSortableField);
}

/** Whether the mapping knows `name` as a sortable field (under any mapping type). */
export function isSortableName(fields: readonly FieldRecord[], name: string): boolean {
  const wanted = name.trim();
  return wanted !== '' && fields.some((field) => field.name === wanted && isSortableField(field));
}
