// The `aggregations` of a search reply as tables: bucket aggregations as one row per bucket (nested
// bucket aggregations flattened below their parent bucket, named by a path), metric aggregations as
// name/value rows. The reply is walked with explicit stacks and fixed limits, so a hostile shape
// (deep nesting, huge lists, values of the wrong type) costs bounded time and never recurses.
import { formatCellValue } from './resultsTable';

type JsonObject = Record<string, unknown>;

export interface BucketCount {
  label: string;
  count: number;
}

export interface AggregationTable {
  name: string;
  kind: 'buckets' | 'metrics';
  /**
   * Bucket tables: "key", "doc_count", then the sub-aggregation value columns; a table with
   * nested buckets has `hasPath` and each row starts with its path. Metric tables: name, value.
   */
  columns: string[];
  hasPath: boolean;
  rows: string[][];
  /** Document counts of the first-level buckets, in order (the bar chart). */
  counts: BucketCount[];
  /** Buckets or levels were left out at the limits below. */
  truncated: boolean;
}

/** Rows of one table beyond this are left out. */
export const MAX_TABLE_ROWS = 50_000;
/** Bucket aggregations nested deeper than this are left out. */
export const MAX_BUCKET_DEPTH = 12;
/** Metric values are read this many objects deep; deeper values are shown as JSON. */
const MAX_METRIC_DEPTH = 3;
/** Value columns of one metric aggregation beyond this are left out. */
const MAX_METRIC_LEAVES = 64;
/** Top-level aggregations beyond this are left out. */
export const MAX_AGGREGATIONS = 200;

export const PATH_SEPARATOR = ' › ';

// Members of a bucket that describe the bucket itself rather than name a sub-aggregation.
const BUCKET_MEMBERS = new Set([
  'key',
  'key_as_string',
  'doc_count',
  'from',
  'from_as_string',
  'to',
  'to_as_string',
  'doc_count_error_upper_bound',
  'sum_other_doc_count',
  'bg_count',
  'score',
  'meta',
]);

const hasOwn = (obj: object, key: string): boolean => Object.prototype.hasOwnProperty.call(obj, key);

function isPlainObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isBucketAggregation(value: unknown): value is JsonObject {
  return isPlainObject(value) && (hasOwn(value, 'buckets') || typeof value.doc_count === 'number');
}

/** The reply's aggregations object when it has at least one member. */
export function aggregationsOf(reply: unknown): JsonObject | null {
  if (!isPlainObject(reply) || !hasOwn(reply, 'aggregations')) return null;
  const aggs = reply.aggregations;
  return isPlainObject(aggs) && Object.keys(aggs).length > 0 ? aggs : null;
}

export function readAggregationTables(reply: unknown): AggregationTable[] {
  const aggs = aggregationsOf(reply);
  if (aggs === null) return [];
  return Object.keys(aggs)
    .slice(0, MAX_AGGREGATIONS)
    .map((name) => (isBucketAggregation(aggs[name]) ? bucketTable(name, aggs[name]) : metricTable(name, aggs[name])));
}

// ---- metric aggregations ----

interface Leaf {
  name: string;
  value: string;
}

/**
 * Named values of a metric aggregation. A plain single value (avg, sum, cardinality…) is one leaf
 * named after the aggregation, its text form preferred; others are named "aggregation.member".
 */
/** The text of a plain single-value metric ({"value": …} with its text form and meta at most), else null. */
function singleValue(value: JsonObject): string | null {
  if (!hasOwn(value, 'value')) return null;
  for (const key in value) {
    if (hasOwn(value, key) && key !== 'value' && key !== 'value_as_string' && key !== 'meta') return null;
  }
  return typeof value.value_as_string === 'string' ? value.value_as_string : formatCellValue(value.value);
}

function metricLeaves(name: string, value: unknown): { leaves: Leaf[]; truncated: boolean } {
  if (!isPlainObject(value)) return { leaves: [{ name, value: formatCellValue(value) }], truncated: false };
  const single = singleValue(value);
  if (single !== null) return { leaves: [{ name, value: single }], truncated: false };
  const keys = Object.keys(value).filter((k) => k !== 'meta');
  const leaves: Leaf[] = [];
  let truncated = false;
  const stack: { obj: JsonObject; keys: string[]; pos: number; path: string }[] = [
    { obj: value, keys, pos: 0, path: name },
  ];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.pos >= top.keys.length) {
      stack.pop();
      continue;
    }
    if (leaves.length >= MAX_METRIC_LEAVES) {
      truncated = true;
      break;
    }
    const key = top.keys[top.pos++];
    const member = top.obj[key];
    const path = top.path + '.' + key;
    if (isPlainObject(member) && stack.length < MAX_METRIC_DEPTH) {
      stack.push({ obj: member, keys: Object.keys(member), pos: 0, path });
    } else if (isKeyValueList(member)) {
      // percentiles with "keyed": false: [{ "key": 50, "value": 3 }, …]
      for (const item of member.slice(0, MAX_METRIC_LEAVES - leaves.length)) {
        leaves.push({ name: path + '.' + formatCellValue(item.key), value: formatCellValue(item.value) });
      }
    } else {
      leaves.push({ name: path, value: formatCellValue(member) });
    }
  }
  return { leaves, truncated };
}

function isKeyValueList(value: unknown): value is { key: unknown; value: unknown }[] {
  return (
    Array.isArray(value) &&
    value.length > 0 &&
    value.every((item) => isPlainObject(item) && hasOwn(item, 'key') && hasOwn(item, 'value'))
  );
}

function metricTable(name: string, value: unknown): AggregationTable {
  const { leaves, truncated } = metricLeaves(name, value);
  return {
    name,
    kind: 'metrics',
    columns: ['name', 'value'],
    hasPath: false,
    rows: leaves.map((leaf) => [leaf.name, leaf.value]),
    counts: [],
    truncated,
  };
}

// ---- bucket aggregations ----

/**
 * One level of buckets being walked. A list of buckets names each by its key (read when it is
 * visited); keyed buckets carry their member names; a single-bucket aggregation (filter, global,
 * nested…) is one bucket named after the aggregation.
 */
interface Level {
  buckets: readonly unknown[];
  names: readonly string[] | null;
  pos: number;
  path: string;
  depth: number;
}

function levelOf(aggregation: JsonObject, singleName: string, path: string, depth: number): Level {
  if (!hasOwn(aggregation, 'buckets')) return { buckets: [aggregation], names: [singleName], pos: 0, path, depth };
  const buckets = aggregation.buckets;
  if (Array.isArray(buckets)) return { buckets, names: null, pos: 0, path, depth };
  if (isPlainObject(buckets)) {
    const names = Object.keys(buckets);
    return { buckets: names.map((name) => buckets[name]), names, pos: 0, path, depth };
  }
  return { buckets: [], names: null, pos: 0, path, depth };
}

function keyOf(bucket: unknown, index: number): string {
  if (!isPlainObject(bucket)) return '';
  if (typeof bucket.key_as_string === 'string') return bucket.key_as_string;
  if (hasOwn(bucket, 'key')) return formatCellValue(bucket.key);
  return '#' + (index + 1); // filters given as a list have no names
}

function bucketTable(name: string, aggregation: JsonObject): AggregationTable {
  const valueColumns: string[] = [];
  const columnIndex = new Map<string, number>();
  // Each row as [key, doc_count, …values by column index]; its path apart, put in front at the end
  // only when some row is nested.
  const rows: string[][] = [];
  const paths: string[] = [];
  const counts: BucketCount[] = [];
  let truncated = false;
  let hasPath = false;

  const stack: Level[] = [levelOf(aggregation, name, '', 0)];
  while (stack.length > 0) {
    const level = stack[stack.length - 1];
    if (level.pos >= level.buckets.length) {
      stack.pop();
      continue;
    }
    const at = level.pos++;
    const bucket = level.buckets[at];
    const key = level.names === null ? keyOf(bucket, at) : level.names[at];
    if (!isPlainObject(bucket)) {
      truncated = true;
      continue;
    }
    if (rows.length >= MAX_TABLE_ROWS) {
      truncated = true;
      break;
    }
    const count = typeof bucket.doc_count === 'number' ? bucket.doc_count : null;
    const row = [key, count === null ? '' : String(count)];
    rows.push(row);
    paths.push(level.path);
    if (level.path !== '') hasPath = true;
    if (level.depth === 0 && count !== null) counts.push({ label: key, count });

    let nested: Level[] | null = null;
    for (const member in bucket) {
      if (!hasOwn(bucket, member) || BUCKET_MEMBERS.has(member)) continue;
      const sub = bucket[member];
      if (!isPlainObject(sub)) continue;
      if (isBucketAggregation(sub)) {
        if (level.depth + 1 >= MAX_BUCKET_DEPTH) {
          truncated = true;
          continue;
        }
        const path = (level.path === '' ? '' : level.path + PATH_SEPARATOR) + key + PATH_SEPARATOR + member;
        (nested ??= []).push(levelOf(sub, member, path, level.depth + 1));
        continue;
      }
      const single = singleValue(sub);
      if (single !== null) {
        row[2 + columnFor(member)] = single;
        continue;
      }
      const read = metricLeaves(member, sub);
      if (read.truncated) truncated = true;
      for (const leaf of read.leaves) row[2 + columnFor(leaf.name)] = leaf.value;
    }
    // Pushed last first, so the first sub-aggregation's rows come right after this bucket.
    if (nested !== null) for (let i = nested.length - 1; i >= 0; i--) stack.push(nested[i]);
  }

  function columnFor(leafName: string): number {
    let index = columnIndex.get(leafName);
    if (index === undefined) {
      index = valueColumns.length;
      valueColumns.push(leafName);
      columnIndex.set(leafName, index);
    }
    return index;
  }

  const width = 2 + valueColumns.length;
  for (let r = 0; r < rows.length; r++) {
    const row = rows[r];
    for (let c = 2; c < width; c++) if (row[c] === undefined) row[c] = '';
    if (hasPath) row.unshift(paths[r]);
  }
  return { name, kind: 'buckets', columns: ['key', 'doc_count', ...valueColumns], hasPath, rows, counts, truncated };
}
