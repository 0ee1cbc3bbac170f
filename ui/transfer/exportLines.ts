// The lines an export writes: one whole hit per NDJSON line, or the results table's cells as CSV.
import { cleanSaveName } from '../platform/saveTextFile';
import { CSV_BYTE_ORDER_MARK, buildTableRows, csvFromRows, fileNameStamp } from '../results/resultsTable';
import type { ExportPage } from './exportReader';
import { ndjsonOfReply } from './replyHits';

export type ExportFormat = 'ndjson' | 'csv';
export const EXPORT_FORMATS: readonly ExportFormat[] = ['ndjson', 'csv'];

/** The NDJSON lines of a page: each hit's `_index`, `_id` and `_source` as the cluster sent them. */
export function ndjsonLines(page: ExportPage): Uint8Array {
  return ndjsonOfReply(page.bytes, page.places.hits);
}

/** The page's hits as values (the table's cells need them). */
export function hitValues(page: ExportPage): unknown[] {
  const reply: unknown = JSON.parse(new TextDecoder().decode(page.bytes));
  const hits = (reply as { hits?: { hits?: unknown } } | null)?.hits?.hits;
  if (!Array.isArray(hits)) throw new Error('The cluster answered without a list of hits');
  return hits;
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
  const base = cleanSaveName(index.slice(0, 100).replace(/[,*\s]+/g, '_') || 'export', 'export');
  return `${base}-${fileNameStamp(now)}${formatExtension(format, gzip)}`;
}

/** The name with its export extension swapped for the chosen format's (other names unchanged). */
export function withFormatExtension(name: string, format: ExportFormat, gzip: boolean): string {
  const stem = name.replace(/\.(ndjson|csv)(\.gz)?$/i, '');
  return stem === name ? name : stem + formatExtension(format, gzip);
}
