// Reads a `_bulk` reply (untrusted): which documents failed and why, and which the cluster
// turned away for now (429) and may take when sent again.
import type { DocumentProblem, ImportDocument } from './importDocuments';

export interface DocumentFailure {
  line: number;
  /** The id as the file gave it (JSON text), when it did. */
  id: string | null;
  status: number | null;
  /** The cluster's words; empty when `problem` says what was wrong with the line itself. */
  reason: string;
  problem?: DocumentProblem;
}

export interface BulkOutcome {
  done: number;
  failures: DocumentFailure[];
  /** Documents to send again later. */
  again: ImportDocument[];
}

/** The longest reason kept for one document. */
export const MAX_REASON_LENGTH = 500;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function clip(text: string): string {
  return text.length > MAX_REASON_LENGTH ? `${text.slice(0, MAX_REASON_LENGTH)}…` : text;
}

/** "type: reason" of an error object (its cause added when the reason alone says little). */
export function errorReason(error: unknown): string {
  if (typeof error === 'string') return clip(error);
  if (!isRecord(error)) return clip(JSON.stringify(error) ?? String(error));
  const type = typeof error.type === 'string' ? error.type : '';
  const reason = typeof error.reason === 'string' ? error.reason : '';
  let text = [type, reason].filter((part) => part !== '').join(': ');
  const cause = error.caused_by;
  if (isRecord(cause) && typeof cause.reason === 'string') text += ` (${cause.reason})`;
  return clip(text === '' ? JSON.stringify(error) : text);
}

/** The one operation result of an item (`{"index": {...}}`), or null. */
function itemResult(item: unknown): Record<string, unknown> | null {
  if (!isRecord(item)) return null;
  const values = Object.values(item);
  return values.length === 1 && isRecord(values[0]) ? values[0] : null;
}

/**
 * The outcome of a bulk request that the cluster answered with 2xx. An item that is missing or
 * unreadable counts as a failure: a document is done only when its item says so.
 */
export function readBulkReply(data: unknown, sent: readonly ImportDocument[]): BulkOutcome {
  const items = isRecord(data) && Array.isArray(data.items) ? data.items : [];
  const outcome: BulkOutcome = { done: 0, failures: [], again: [] };
  sent.forEach((document, at) => {
    const result = itemResult(items[at]);
    const status = result && typeof result.status === 'number' ? result.status : null;
    if (result && status !== null && status >= 200 && status <= 299 && result.error === undefined) {
      outcome.done++;
      return;
    }
    if (status === 429) {
      outcome.again.push(document);
      return;
    }
    const reason = result ? errorReason(result.error ?? `HTTP ${status ?? '?'}`) : 'no answer for this document';
    outcome.failures.push({ line: document.line, id: document.idJson ?? null, status, reason });
  });
  return outcome;
}

/** Every document of a request the cluster refused as a whole. */
export function refusedBatch(sent: readonly ImportDocument[], status: number, data: unknown, rawText: string): DocumentFailure[] {
  const error = isRecord(data) && data.error !== undefined ? data.error : rawText.slice(0, MAX_REASON_LENGTH) || `HTTP ${status}`;
  const reason = errorReason(error);
  return sent.map((document) => ({ line: document.line, id: document.idJson ?? null, status, reason }));
}

/** Statuses worth a wait and another try: the cluster is busy or a proxy lost it for a moment. */
export function isRetryableStatus(status: number): boolean {
  return status === 429 || status === 502 || status === 503 || status === 504;
}

/** The wait before try `attempt` (from 1): doubling from half a second, at most 30 s. */
export function retryDelayMs(attempt: number): number {
  return Math.min(500 * 2 ** Math.max(0, attempt - 1), 30_000);
}

export const MAX_RETRIES = 6;
