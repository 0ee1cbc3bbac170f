// The constructor query as a search request: value conversions, clauses, body, path and the
// equivalent shell command line.
import { joinHostPath } from '../servers/hostText';
import { isRecord } from './indexCatalog';
import { normalizeSourceFields, type ConstructorQuery, type FilterRow, type SortRow } from './queryModel';

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/**
 * The number a text reads as: surrounding white space ignored, empty as 0, decimal with sign,
 * fraction and exponent, unsigned 0x/0o/0b integers, signed Infinity; NaN when it does not read.
 * These are exactly the rules of the language's own string-to-number conversion.
 */
export function readNumber(textValue: string): number {
  return Number(textValue);
}

/** "true" and "false" become booleans; every other text stays as it is. */
export function convertBooleanText(textValue: string): string | boolean {
  if (textValue === 'true') return true;
  if (textValue === 'false') return false;
  return textValue;
}

/** A range bound: a number when the text reads as one (infinite as null), else the text. */
export function convertRangeBound(textValue: string): string | number | null {
  const number = readNumber(textValue);
  if (Number.isNaN(number)) return textValue;
  return Number.isFinite(number) ? number : null;
}

/**
 * The pieces of a comma-separated list, trimmed, empty ones dropped: booleans for "true" and
 * "false", numbers only for pieces already written in canonical number form, text otherwise.
 */
export function parseTermsList(textValue: string): Array<string | number | boolean | null> {
  const terms: Array<string | number | boolean | null> = [];
  for (const raw of textValue.split(',')) {
    const piece = raw.trim();
    if (!piece) continue;
    if (piece === 'true' || piece === 'false') {
      terms.push(piece === 'true');
      continue;
    }
    const number = readNumber(piece);
    if (!Number.isNaN(number) && String(number) === piece) terms.push(Number.isFinite(number) ? number : null);
    else terms.push(piece);
  }
  return terms;
}

/** Adds a member as data, also for names like "__proto__" that plain assignment would misread. */
function setMember(target: Record<string, Json>, name: string, value: Json): void {
  Object.defineProperty(target, name, { value, enumerable: true, writable: true, configurable: true });
}

const SINGLE_VALUE_TYPES = new Set(['match', 'match_phrase', 'prefix', 'regexp', 'term', 'text', 'wildcard']);

/** One query clause for a filter row; the field goes in exactly as typed. */
export function buildFilterClause(row: FilterRow): Record<string, Json> {
  const field = row.field;
  const type = row.filterType;
  if (type === 'terms') return { terms: { [field]: parseTermsList(row.value) } };
  if (type === 'range') {
    const bounds: Record<string, Json> = {};
    if (row.valueFrom !== '') setMember(bounds, row.rangeFrom, convertRangeBound(row.valueFrom));
    if (row.valueTo !== '') setMember(bounds, row.rangeTo, convertRangeBound(row.valueTo));
    return { range: { [field]: bounds } };
  }
  if (type === 'query_string') return { query_string: { default_field: field, query: row.value } };
  if (SINGLE_VALUE_TYPES.has(type)) return { [type]: { [field]: convertBooleanText(row.value) } };
  // Only a stored history entry can carry another type name: sent like match, the value as text.
  return { [type]: { [field]: row.value } };
}

/** The JSON body of the search: one bool query grouped by clause and nested path, then paging and fields. */
export function buildSearchBody(query: ConstructorQuery): Record<string, Json> {
  const from = (query.page - 1) * query.size;
  let body: Record<string, Json>;
  if (query.parts.length === 0) {
    body = { query: { match_all: {} }, size: query.size, from };
  } else {
    const groups = new Map<string, { clause: string; nestedPath: string; clauses: Json[] }>();
    for (const row of query.parts) {
      const nestedPath = (row.nestedPath ?? '').trim();
      const key = JSON.stringify([row.globalType, nestedPath]);
      let group = groups.get(key);
      if (!group) {
        group = { clause: row.globalType, nestedPath, clauses: [] };
        groups.set(key, group);
      }
      group.clauses.push(buildFilterClause(row));
    }
    const bool = new Map<string, Json[]>();
    for (const group of groups.values()) {
      let target = bool.get(group.clause);
      if (!target) bool.set(group.clause, (target = []));
      if (!group.nestedPath) {
        target.push(...group.clauses);
        continue;
      }
      const inner = group.clauses.length === 1 ? group.clauses[0] : { bool: { must: group.clauses } };
      target.push({ nested: { path: group.nestedPath, query: inner } });
    }
    body = { query: { bool: Object.fromEntries(bool) }, size: query.size, from };
  }
  const sourceFields = normalizeSourceFields(query.sourceFields);
  if (sourceFields.length > 0) body._source = sourceFields;
  const sort = buildSortClauses(query.sort ?? []);
  if (sort.length > 0) body.sort = sort;
  return body;
}

/** The body's `sort`: one clause per row with a field, in row order; rows without a field are left out. */
export function buildSortClauses(rows: readonly SortRow[]): Json[] {
  const clauses: Json[] = [];
  for (const row of rows) {
    const field = row.field.trim();
    if (!field) continue;
    const options: Record<string, Json> = { order: row.order === 'desc' ? 'desc' : 'asc' };
    if (row.missing === '_first' || row.missing === '_last') options.missing = row.missing;
    const nestedPath = row.nestedPath?.trim();
    if (nestedPath) options.nested = { path: nestedPath };
    clauses.push({ [field]: options });
  }
  return clauses;
}

/** "<index>/_search", with the rows' mapping types in between when there are any; null without index. */
export function buildSearchPath(query: ConstructorQuery): string | null {
  const index = query.index.trim();
  if (!index) return null;
  const types: string[] = [];
  for (const row of query.parts) if (row.type && !types.includes(row.type)) types.push(row.type);
  return types.length > 0 ? `${index}/${types.join(',')}/_search` : `${index}/_search`;
}

/** JSON text re-indented by two spaces; "" for blank text; null when the text is not JSON. */
export function prettyJsonText(textValue: string): string | null {
  const trimmed = textValue.trim();
  if (!trimmed) return '';
  try {
    return JSON.stringify(JSON.parse(trimmed), null, 2);
  } catch {
    return null;
  }
}

/** A shell word in single quotes; an apostrophe closes the quote, is escaped, and reopens it. */
export function singleQuoted(textValue: string): string {
  return `'${textValue.replace(/'/g, "'\\''")}'`;
}

/** The URL as a shell word: in double quotes while nothing in it is special there. */
function quotedUrl(url: string): string {
  return /["$`\\!]/.test(url) ? singleQuoted(url) : `"${url}"`;
}

/** The search as a curl command line for a POSIX shell (without authentication). */
export function buildCurlCommand(host: string, query: ConstructorQuery): string {
  const path = buildSearchPath(query);
  const url = path === null ? '<host>/<index>/_search' : joinHostPath(host, path);
  // curl reads [ ] { } in a URL as its own patterns unless told not to.
  const globOff = /[[\]{}]/.test(url) ? ' -g' : '';
  const body = JSON.stringify(buildSearchBody(query), null, 2);
  return [
    `curl -sS${globOff} -X POST ${quotedUrl(url)} \\`,
    '  -H "Content-Type: application/json" \\',
    `  --data ${singleQuoted(body)}`,
  ].join('\n');
}

/** A hit total as a number: the number itself, or the `value` of an object, else 0. */
export function hitsTotalOf(value: unknown): number {
  if (typeof value === 'number') return value;
  if (isRecord(value)) {
    const number = Number(value.value);
    return Number.isNaN(number) ? 0 : number;
  }
  return 0;
}
