// The query the constructor composes: its records and their defaults.

export const boolClauses = ['must', 'filter', 'must_not', 'should'] as const;
export const filterTypes = ['match', 'match_phrase', 'term', 'terms', 'prefix', 'range', 'regexp', 'text', 'query_string', 'wildcard'] as const;

export interface FilterRow {
  /** Mapping type the row applies to, on clusters with mapping types. */
  type?: string;
  field: string;
  /** Path of the nested field enclosing `field`; set from the mapping, never typed. */
  nestedPath: string;
  globalType: string;
  filterType: string;
  value: string;
  rangeFrom: string;
  valueFrom: string;
  rangeTo: string;
  valueTo: string;
}

export const sortOrders = ['asc', 'desc'] as const;
export type SortOrder = (typeof sortOrders)[number];
/** Where documents without the field go: the cluster's default (''), first or last. */
export const sortMissing = ['', '_first', '_last'] as const;
export type SortMissing = (typeof sortMissing)[number];

export interface SortRow {
  field: string;
  order: SortOrder;
  missing: SortMissing;
  /** Path of the nested field enclosing `field`, set from the mapping; absent outside nested fields. */
  nestedPath?: string;
}

/** Sort rows kept from a stored or restored query beyond this are dropped. */
export const MAX_SORT_ROWS = 20;

export interface ConstructorQuery {
  index: string;
  size: number;
  page: number;
  parts: FilterRow[];
  sourceFields: string[];
  sort: SortRow[];
}

export function createDefaultFilterRow(): FilterRow {
  return {
    type: undefined,
    field: '',
    nestedPath: '',
    globalType: 'must',
    filterType: 'match',
    value: '',
    rangeFrom: 'gte',
    valueFrom: '',
    rangeTo: 'lte',
    valueTo: '',
  };
}

export function createDefaultQuery(): ConstructorQuery {
  return { index: '', size: 10, page: 1, parts: [], sourceFields: [], sort: [] };
}

export function createDefaultSortRow(field = ''): SortRow {
  return { field, order: 'asc', missing: '' };
}

/**
 * Sort rows from a stored value: objects only, a field that is not text becomes empty, an order
 * or missing value that is not one of the known ones gets its default. A missing list (entries
 * stored before sorting existed) gives no rows.
 */
export function readSortRows(value: unknown): SortRow[] {
  if (!Array.isArray(value)) return [];
  const rows: SortRow[] = [];
  for (const item of value.slice(0, MAX_SORT_ROWS)) {
    if (typeof item !== 'object' || item === null || Array.isArray(item)) continue;
    const source = item as Record<string, unknown>;
    const row: SortRow = {
      field: typeof source.field === 'string' ? source.field : '',
      order: (sortOrders as readonly unknown[]).includes(source.order) ? (source.order as SortOrder) : 'asc',
      missing: (sortMissing as readonly unknown[]).includes(source.missing) ? (source.missing as SortMissing) : '',
    };
    if (typeof source.nestedPath === 'string' && source.nestedPath.trim()) row.nestedPath = source.nestedPath;
    rows.push(row);
  }
  return rows;
}

/** Trimmed, without empty entries and later repeats, in order; a missing list gives an empty one. */
export function normalizeSourceFields(list: readonly unknown[] | null | undefined): string[] {
  const seen = new Set<string>();
  const result: string[] = [];
  for (const entry of Array.isArray(list) ? list : []) {
    if (typeof entry !== 'string') continue;
    const name = entry.trim();
    if (!name || seen.has(name)) continue;
    seen.add(name);
    result.push(name);
  }
  return result;
}

const ROW_TEXT_MEMBERS = ['field', 'nestedPath', 'globalType', 'filterType', 'value', 'rangeFrom', 'valueFrom', 'rangeTo', 'valueTo'] as const;

/**
 * A row laid over the defaults with its members in their defined order: a member that is not text
 * gets its default, a type that is not text is left out. Null when the value is not an object.
 */
export function readFilterRow(value: unknown): FilterRow | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const source = value as Record<string, unknown>;
  const defaults = createDefaultFilterRow();
  const row = {} as FilterRow;
  if (typeof source.type === 'string') row.type = source.type;
  for (const key of ROW_TEXT_MEMBERS) row[key] = typeof source[key] === 'string' ? (source[key] as string) : defaults[key];
  return row;
}
