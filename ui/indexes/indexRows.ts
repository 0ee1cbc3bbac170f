// The rows of the Indexes view, read from `_cat/indices`, `_cat/aliases` and `_data_stream` answers.
// Every value comes from the cluster: anything of an unexpected shape is left out or read as unknown.

/** The `_cat/indices` columns the view shows, asked for by name (`h=`) with sizes in bytes. */
export const CAT_INDICES_COLUMNS = [
  'health',
  'status',
  'index',
  'pri',
  'rep',
  'docs.count',
  'docs.deleted',
  'store.size',
  'pri.store.size',
  'creation.date',
] as const;

export interface IndexRow {
  name: string;
  health: string;
  status: string;
  primaries: number | null;
  replicas: number | null;
  docs: number | null;
  deletedDocs: number | null;
  storeBytes: number | null;
  primaryBytes: number | null;
  /** Milliseconds since the epoch. */
  created: number | null;
  aliases: string[];
  /** The data stream this index backs, or null. */
  dataStream: string | null;
}

/**
 * The `_cat/indices` path for the columns above; hidden and system indexes only when asked for.
 * The cluster sorts the rows by name, the view's first order, so the page only checks that order.
 */
export function catIndicesPath(includeHidden: boolean): string {
  const wildcards = includeHidden ? 'all' : 'open,closed';
  return `_cat/indices?format=json&bytes=b&h=${CAT_INDICES_COLUMNS.join(',')}&s=index&expand_wildcards=${wildcards}`;
}

export const CAT_ALIASES_PATH = '_cat/aliases?format=json&h=alias,index';
export const DATA_STREAMS_PATH = '_data_stream';

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A count from a `_cat` cell: a plain non-negative decimal (as text or number), else unknown. */
export function countOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) && value >= 0 ? value : null;
  if (typeof value !== 'string' || value.length === 0 || value.length > 20) return null;
  // A loop over the characters: tens of thousands of cells are read per answer.
  for (let i = 0; i < value.length; i++) {
    const code = value.charCodeAt(i);
    if (code < 48 || code > 57) return null;
  }
  return Number(value);
}

/** The indexes of a `_cat/indices` answer; an answer that is not a list gives none. */
export function parseCatIndices(data: unknown): IndexRow[] {
  if (!Array.isArray(data)) return [];
  const rows: IndexRow[] = [];
  for (const cell of data) {
    if (cell === null || typeof cell !== 'object') continue;
    const record = cell as Record<string, unknown>;
    const name = text(record.index);
    if (name === '') continue;
    rows.push({
      name,
      health: text(record.health),
      status: text(record.status),
      primaries: countOf(record.pri),
      replicas: countOf(record.rep),
      docs: countOf(record['docs.count']),
      deletedDocs: countOf(record['docs.deleted']),
      storeBytes: countOf(record['store.size']),
      primaryBytes: countOf(record['pri.store.size']),
      created: countOf(record['creation.date']),
      aliases: [],
      dataStream: null,
    });
  }
  return rows;
}

/** Alias names by index from a `_cat/aliases` answer, each list sorted. */
export function parseCatAliases(data: unknown): Map<string, string[]> {
  const byIndex = new Map<string, string[]>();
  if (!Array.isArray(data)) return byIndex;
  for (const cell of data) {
    if (cell === null || typeof cell !== 'object') continue;
    const alias = text((cell as Record<string, unknown>).alias);
    const index = text((cell as Record<string, unknown>).index);
    if (alias === '' || index === '') continue;
    const list = byIndex.get(index);
    if (list) list.push(alias);
    else byIndex.set(index, [alias]);
  }
  for (const list of byIndex.values()) list.sort();
  return byIndex;
}

/** The data stream of each backing index from a `_data_stream` answer. */
export function parseDataStreams(data: unknown): Map<string, string> {
  const byIndex = new Map<string, string>();
  const streams = (data as { data_streams?: unknown } | null)?.data_streams;
  if (!Array.isArray(streams)) return byIndex;
  for (const stream of streams) {
    const name = text((stream as { name?: unknown } | null)?.name);
    const indices = (stream as { indices?: unknown } | null)?.indices;
    if (name === '' || !Array.isArray(indices)) continue;
    for (const index of indices) {
      const indexName = text((index as { index_name?: unknown } | null)?.index_name);
      if (indexName !== '') byIndex.set(indexName, name);
    }
  }
  return byIndex;
}

/** The rows with their aliases and data streams filled in (the view sorts them). */
export function joinIndexRows(rows: IndexRow[], aliases: Map<string, string[]>, streams: Map<string, string>): IndexRow[] {
  if (aliases.size === 0 && streams.size === 0) return rows;
  for (const row of rows) {
    row.aliases = aliases.get(row.name) ?? [];
    row.dataStream = streams.get(row.name) ?? null;
  }
  return rows;
}

/** Names starting with a dot are the system's own (older clusters do not mark them hidden). */
export function isSystemName(name: string): boolean {
  return name.startsWith('.');
}
