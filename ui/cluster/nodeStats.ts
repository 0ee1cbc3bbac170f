// Node metrics inside a "_nodes/stats" answer: lookup by dotted path, path hints, chart samples.
import { UNASSIGNED_NODE_ID } from './clusterLayout';
import { filterHints } from './indexFilter';
import { compareText, isContainer, isPlainObject, leadingNumber, ownMember } from './jsonShape';
import { isStatParamEnabled, type StatParam } from './paramTemplates';

export const STAT_HINT_LIMIT = 40;
export const SERIES_LIMIT = 30;
/** A hostile answer could hold millions of leaves; the hint list never needs more than this. */
export const STAT_PATH_LIMIT = 20_000;

export type StatSeries = Record<string, number[]>;

/** The text or number at a dotted path inside one node's entry, or "-". */
export function statValueAt(answer: unknown, nodeId: string, path: string): string | number {
  if (path.trim() === '') return '-';
  const nodes = ownMember(answer, 'nodes');
  if (nodes === undefined) return '-';
  let current = ownMember(nodes, nodeId);
  if (!isPlainObject(current)) return '-';
  for (const piece of path.split('.')) {
    if (piece === '') continue;
    if (!isContainer(current)) return '-';
    current = ownMember(current, piece);
  }
  return typeof current === 'string' || typeof current === 'number' ? current : '-';
}

export function numericStatValue(answer: unknown, nodeId: string, path: string): number | null {
  const value = statValueAt(answer, nodeId, path);
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  return value === '-' ? null : leadingNumber(value);
}

/** Every metric path below the first level of the first node's entry, sorted. */
export function collectStatFieldPaths(answer: unknown): string[] {
  const nodes = ownMember(answer, 'nodes');
  if (!isPlainObject(nodes)) return [];
  const first = Object.values(nodes)[0];
  if (!isPlainObject(first)) return [];
  const paths = new Set<string>();
  const pending: Array<[string, Record<string, unknown>]> = [];
  for (const [name, value] of Object.entries(first)) if (isPlainObject(value)) pending.push([name, value]);
  while (pending.length > 0 && paths.size < STAT_PATH_LIMIT) {
    const [prefix, object] = pending.pop()!;
    for (const [name, value] of Object.entries(object)) {
      const path = `${prefix}.${name}`;
      if (isPlainObject(value)) pending.push([path, value]);
      else paths.add(path);
    }
  }
  return [...paths].sort(compareText);
}

export function filterStatFieldHints(paths: readonly string[], text: string | null | undefined): string[] {
  return filterHints(paths, text, STAT_HINT_LIMIT);
}

export function seriesKey(nodeId: string, row: Pick<StatParam, 'id' | 'name'>): string {
  return `${nodeId}:${row.id}:${row.name}`;
}

/**
 * The series after one "_nodes/stats" answer: one value more for every node and enabled chart
 * row that has a number, the oldest dropped beyond the limit. Untouched series keep their arrays.
 */
export function appendSamples(series: StatSeries, answer: unknown, rows: readonly StatParam[]): StatSeries {
  const nodes = ownMember(answer, 'nodes');
  if (!isPlainObject(nodes)) return series;
  const charts = rows.filter((row) => isStatParamEnabled(row) && row.type === 'graphic');
  if (charts.length === 0) return series;
  const next: StatSeries = { ...series };
  for (const nodeId of Object.keys(nodes)) {
    if (nodeId === UNASSIGNED_NODE_ID) continue;
    for (const row of charts) {
      const value = numericStatValue(answer, nodeId, row.name);
      if (value === null) continue;
      const key = seriesKey(nodeId, row);
      const old = Object.hasOwn(next, key) ? next[key] : [];
      const grown = [...old, value];
      next[key] = grown.length > SERIES_LIMIT ? grown.slice(grown.length - SERIES_LIMIT) : grown;
    }
  }
  return next;
}
