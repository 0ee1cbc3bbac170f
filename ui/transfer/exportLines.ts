// The lines an export writes: one whole hit per NDJSON line, or the results table's cells as CSV.
import { jsonOutline, memberValue } from '../composables/jsonOutline';
import { cleanSaveName } from '../platform/saveTextFile';
import { CSV_BYTE_ORDER_MARK, buildTableRows, csvFromRows } from '../results/resultsTable';

export type ExportFormat = 'ndjson' | 'csv';
export const EXPORT_FORMATS: readonly ExportFormat[] = ['ndjson', 'csv'];

const HIT_KEYS = ['_index', '_id', '_source'] as const;

/**
 * One line per hit with its `_index`, `_id` and `_source`, cut from the reply's own text so that
 * numbers beyond double precision and repeated keys in a source are written as the cluster sent
 * them (a hit that is not an object is skipped). Fails when the text holds no list of hits.
 */
export function ndjsonLines(replyText: string): string {
  const hits = memberValue(memberValue(jsonOutline(replyText), 'hits'), 'hits');
  if (!hits?.items) throw new Error('The cluster answered without a list of hits');
  let out = '';
  for (const hit of hits.items) {
    if (hit.members === null) continue;
    const fields: string[] = [];
    for (const key of HIT_KEYS) {
      const value = memberValue(hit, key);
      // Line breaks can only stand between tokens here: JSON strings hold them escaped.
      if (value) fields.push(`"${key}":${replyText.slice(value.start, value.end).replace(/[\r\n]/g, ' ')}`);
    }
    out += `{${fields.join(',')}}\n`;
  }
  return out;
}

/** The file's start: the byte order mark spreadsheets need for UTF-8, and the header line. */
export function csvHead(columns: readonly string[]): string {
  return CSV_BYTE_ORDER_MARK + csvFromRows(buildTableRows([], columns)) + '\n';
}

/** The table's cells of every hit, one line each, quoted and guarded as the results table's CSV. */
export function csvLines(hits: readonly unknown[], columns: readonly string[]): string {
  const rows = buildTableRows(hits, columns).slice(1);
  return rows.length === 0 ? '' : csvFromRows(rows) + '\n';
}

export function formatExtension(format: ExportFormat, gzip: boolean): string {
  return `.${format}${gzip ? '.gz' : ''}`;
}

/** "<index>-YYYY-MM-DD-HH-MM-SS.<format>[.gz]" in UTC, the index made safe for a file name. */
export function exportFileName(index: string, now: Date, format: ExportFormat, gzip: boolean): string {
  const two = (n: number) => String(n).padStart(2, '0');
  const stamp = [
    String(now.getUTCFullYear()).padStart(4, '0'),
    two(now.getUTCMonth() + 1),
    two(now.getUTCDate()),
    two(now.getUTCHours()),
    two(now.getUTCMinutes()),
    two(now.getUTCSeconds()),
  ].join('-');
  const base = cleanSaveName(index.slice(0, 100).replace(/[,*\s]+/g, '_') || 'export', 'export');
  return `${base}-${stamp}${formatExtension(format, gzip)}`;
}

/** The name with its export extension swapped for the chosen format's (other names unchanged). */
export function withFormatExtension(name: string, format: ExportFormat, gzip: boolean): string {
  const stem = name.replace(/\.(ndjson|csv)(\.gz)?$/i, '');
  return stem === name ? name : stem + formatExtension(format, gzip);
}
