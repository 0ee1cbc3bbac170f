// Table, text and CSV forms of search hits.

export type Hit = unknown;
export type TableLayout = 'grid' | 'documents';

type JsonObject = Record<string, unknown>;

const hasOwn = (obj: object, key: string): boolean => Object.prototype.hasOwnProperty.call(obj, key);

function isPlainObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function memberText(hit: Hit, name: string): string {
  if (!isPlainObject(hit) || !hasOwn(hit, name)) return '';
  const value = hit[name];
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  return JSON.stringify(value);
}

export function hitIdOf(hit: Hit): string {
  return memberText(hit, '_id');
}

export function hitScoreOf(hit: Hit): string {
  return memberText(hit, '_score');
}

/** The hit's `_source` when it is an object that is not a list, otherwise an empty object. */
export function sourceOf(hit: Hit): JsonObject {
  if (isPlainObject(hit) && hasOwn(hit, '_source') && isPlainObject(hit._source)) return hit._source;
  return {};
}

/** Dotted paths of all leaves, depth first in member order. Lists and empty objects are leaves. */
export function flattenLeafPaths(object: unknown): string[] {
  const paths: string[] = [];
  if (!isPlainObject(object)) return paths;
  // Each entry is an object still being walked: its keys, the next position and its path.
  const stack: { obj: JsonObject; keys: string[]; pos: number; path: string }[] = [
    { obj: object, keys: Object.keys(object), pos: 0, path: '' },
  ];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.pos >= top.keys.length) {
      stack.pop();
      continue;
    }
    const key = top.keys[top.pos++];
    const path = stack.length === 1 ? key : top.path + '.' + key;
    const value = top.obj[key];
    if (isPlainObject(value)) {
      const keys = Object.keys(value);
      if (keys.length > 0) {
        stack.push({ obj: value, keys, pos: 0, path });
        continue;
      }
    }
    paths.push(path);
  }
  return paths;
}

const collator = new Intl.Collator(undefined, { sensitivity: 'variant', numeric: false });

/** The union of the leaf paths of every hit's `_source`, in locale-aware order. */
export function columnsFromHits(hits: readonly Hit[]): string[] {
  const all = new Set<string>();
  for (const hit of hits) for (const path of flattenLeafPaths(sourceOf(hit))) all.add(path);
  return [...all].sort((a, b) => collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0));
}

/**
 * The value at a dotted path, descending through objects only. When the plain descent finds
 * nothing, members whose own names contain dots are tried as well (so {"a.b": 1} has a value at "a.b").
 */
export function valueAtPath(object: unknown, path: string): unknown {
  let current: unknown = object;
  let found = true;
  for (const step of path.split('.')) {
    if (!isPlainObject(current) || !hasOwn(current, step)) {
      found = false;
      break;
    }
    current = current[step];
  }
  if (found) return current;
  return literalLookup(object, path);
}

function literalLookup(object: unknown, path: string): unknown {
  // Depth-first over member names that match the path up to a "." or its end.
  const stack: { value: unknown; pos: number }[] = [{ value: object, pos: 0 }];
  let steps = 0;
  while (stack.length > 0 && steps++ < 10000) {
    const { value, pos } = stack.pop()!;
    if (!isPlainObject(value)) continue;
    for (const key of Object.keys(value)) {
      const end = pos + key.length;
      if (!path.startsWith(key, pos)) continue;
      if (end === path.length) return value[key];
      if (path.charCodeAt(end) === 46 /* . */) stack.push({ value: value[key], pos: end + 1 });
    }
  }
  return undefined;
}

function isScalar(value: unknown): boolean {
  return value === null || typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean';
}

export function formatCellValue(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  if (Array.isArray(value) && value.every(isScalar)) {
    return value.map((item) => (item === null ? '' : String(item))).join(', ');
  }
  return JSON.stringify(value) ?? '';
}

/** Header row "_id", "_score", the columns; then one row per hit. */
export function buildTableRows(hits: readonly Hit[], columns: readonly string[]): string[][] {
  const rows: string[][] = [['_id', '_score', ...columns]];
  for (const hit of hits) {
    const source = sourceOf(hit);
    const row = [hitIdOf(hit), hitScoreOf(hit)];
    for (const column of columns) row.push(formatCellValue(valueAtPath(source, column)));
    rows.push(row);
  }
  return rows;
}

export const CSV_BYTE_ORDER_MARK = '\uFEFF';
export const CSV_MIME_TYPE = 'text/csv;charset=utf-8';

const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/**
 * A spreadsheet opening the file would run a cell that starts like a formula; a leading "'"
 * makes it text. Numbers such as "-5" stay numbers.
 */
export function spreadsheetSafeCell(cell: string): string {
  return FORMULA_START.test(cell) && !PLAIN_NUMBER.test(cell) ? "'" + cell : cell;
}

/** Rows of cells as CSV: every cell quoted and guarded against formulas. */
export function csvFromRows(rows: readonly (readonly string[])[]): string {
  return rows
    .map((row) => row.map((cell) => '"' + spreadsheetSafeCell(cell).replace(/"/g, '""') + '"').join(','))
    .join('\n');
}

export function buildCsv(hits: readonly Hit[], columns: readonly string[]): string {
  return csvFromRows(buildTableRows(hits, columns));
}

/** "YYYY-MM-DD-HH-MM-SS" in UTC: the time part of the names files are saved under. */
export function fileNameStamp(now: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return [
    String(now.getUTCFullYear()).padStart(4, '0'),
    two(now.getUTCMonth() + 1),
    two(now.getUTCDate()),
    two(now.getUTCHours()),
    two(now.getUTCMinutes()),
    two(now.getUTCSeconds()),
  ].join('-');
}

/** "elasticsearch-<what>-YYYY-MM-DD-HH-MM-SS.csv" in UTC; what is "hits" unless given. */
export function csvFileName(now: Date, what = 'hits'): string {
  return `elasticsearch-${what}-${fileNameStamp(now)}.csv`;
}

/** A cell as plain text on one line: runs of line breaks become one space, then trimmed. */
function textCell(cell: string): string {
  return cell.replace(/[\r\n]+/g, ' ').trim();
}

function longest(cells: readonly string[]): number {
  let width = 1;
  for (const cell of cells) if (cell.length > width) width = cell.length;
  return width;
}

function border(widths: readonly number[]): string {
  return '+-' + widths.map((w) => '-'.repeat(w)).join('-+-') + '-+';
}

function rowLine(cells: readonly string[], widths: readonly number[]): string {
  return '| ' + cells.map((cell, i) => cell.padEnd(widths[i], ' ')).join(' | ') + ' |';
}

export function formatGridText(hits: readonly Hit[], columns: readonly string[]): string {
  const rows = buildTableRows(hits, columns).map((row) => row.map(textCell));
  const widths = rows[0].map(() => 1);
  for (const row of rows) for (let i = 0; i < row.length; i++) if (row[i].length > widths[i]) widths[i] = row[i].length;
  const line = border(widths);
  const lines = [line, rowLine(rows[0], widths), line];
  for (let r = 1; r < rows.length; r++) lines.push(rowLine(rows[r], widths));
  lines.push(line);
  return lines.join('\n');
}

export function formatDocumentsText(hits: readonly Hit[], columns: readonly string[]): string {
  const blocks: string[] = [];
  for (const hit of hits) {
    const id = hitIdOf(hit);
    const score = hitScoreOf(hit);
    const title = (id === '' ? '—' : id) + (score === '' ? '' : `  _score ${score}`);
    if (columns.length === 0) {
      blocks.push(title);
      continue;
    }
    const source = sourceOf(hit);
    const names = columns.map(textCell);
    const values = columns.map((column) => textCell(formatCellValue(valueAtPath(source, column))));
    const widths = [longest(names), longest(values)];
    const line = border(widths);
    const lines = [title, line];
    for (let i = 0; i < names.length; i++) lines.push(rowLine([names[i], values[i]], widths));
    lines.push(line);
    blocks.push(lines.join('\n'));
  }
  return blocks.join('\n\n');
}

export function formatTableText(hits: readonly Hit[], columns: readonly string[], layout: TableLayout): string {
  return layout === 'documents' ? formatDocumentsText(hits, columns) : formatGridText(hits, columns);
}

/**
 * Preferred names (trimmed, blanks dropped) that occur among all columns, in preferred order,
 * followed by the remaining columns in their sorted order.
 */
export function orderColumns(allColumns: readonly string[], preferred: readonly string[]): string[] {
  const wanted = preferred.map((p) => p.trim()).filter((p) => p !== '');
  if (wanted.length === 0) return [...allColumns];
  const present = new Set(allColumns);
  const first: string[] = [];
  const seen = new Set<string>();
  for (const name of wanted) {
    if (present.has(name) && !seen.has(name)) {
      first.push(name);
      seen.add(name);
    }
  }
  return [...first, ...allColumns.filter((c) => !seen.has(c))];
}

/** Toggling one column in the picker; an answer of null means every column is selected. */
export function toggleColumnSelection(
  ordered: readonly string[],
  selection: ReadonlySet<string> | null,
  column: string,
): Set<string> | null {
  const next = new Set(selection ?? ordered);
  if (next.has(column)) next.delete(column);
  else next.add(column);
  return ordered.every((c) => next.has(c)) ? null : next;
}

export function visibleColumns(ordered: readonly string[], selection: ReadonlySet<string> | null): string[] {
  return selection === null ? [...ordered] : ordered.filter((c) => selection.has(c));
}
