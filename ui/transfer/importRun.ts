// One import: the target index made when missing, then the file's documents sent in bounded
// `_bulk` requests, one at a time (the next read while the last is on its way), with waits and bounded retries when the cluster is busy or the
// connection drops. No Vue here: the store shows what this reports.
import { ReplyTooLargeError, RequestCancelledError } from '../platform/httpFailures';
import type { HttpResponse, HttpTransport } from '../platform/types';
import { untilAborted } from '../platform/untilAborted';
import { errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath } from '../servers/hostText';
import { ReadOnlyHostError } from '../servers/readOnlyHosts';
import { BatchCollector, DEFAULT_BATCH_LIMITS, bulkBody, type BatchLimits } from './importBatch';
import type { ImportDocument } from './importDocuments';
import { MAX_RETRIES, isRetryableStatus, readBulkReply, refusedBatch, retryDelayMs, type DocumentFailure } from './importReply';
import type { ParsedSlice } from './importSource';

export interface ImportProgress {
  bytesDone: number;
  documentsDone: number;
  documentsFailed: number;
  /** Set while waiting before another try. */
  retry: { attempt: number; waitMs: number; cause: 'busy' | 'connection' } | null;
}

export type ImportEnd = { kind: 'done' } | { kind: 'cancelled' } | { kind: 'failed'; reason: string; cause?: unknown };

export interface ImportRunInput {
  http: HttpTransport;
  host: string;
  index: string;
  slices: AsyncIterable<ParsedSlice>;
  signal: AbortSignal;
  limits?: BatchLimits;
  /** Waits (abortable); a test passes one that does not really wait. */
  sleep?: (ms: number, signal: AbortSignal) => Promise<void>;
  onProgress(progress: ImportProgress): void;
  onFailures(failures: DocumentFailure[]): void;
}

/** Only what the import reads of each item: its status and error. */
const BULK_FILTER = 'filter_path=errors,items.*.status,items.*.error';
/** Parsing stops to let the page draw once it has run this long. */
const BUSY_SLICE_MS = 12;

export function sleepFor(ms: number, signal: AbortSignal): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const wait = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, ms);
  });
  return untilAborted(wait, signal).finally(() => clearTimeout(timer));
}

/** A failure that ends the whole import. */
class ImportStopped extends Error {}

/**
 * The connection dropped while a batch with documents the file gave no id was on its way: the
 * cluster may have indexed some of them, and sending them again would index those twice.
 */
export class UnsafeResendError extends Error {
  constructor(
    readonly firstLine: number,
    override readonly cause: unknown,
  ) {
    super(`connection dropped during a batch without ids from line ${firstLine}`);
  }
}

function stopText(error: unknown): string {
  return errorMessageOf(error) ?? String(error);
}

function replyText(response: HttpResponse): string {
  return response.rawText.slice(0, 2000) || `HTTP ${response.status}`;
}

function isAlreadyThere(response: HttpResponse): boolean {
  return response.status === 400 && response.rawText.includes('resource_already_exists_exception');
}

export async function runImport(input: ImportRunInput): Promise<ImportEnd> {
  const { http, signal } = input;
  const sleep = input.sleep ?? sleepFor;
  const segment = encodeURIComponent(input.index);
  const progress: ImportProgress = { bytesDone: 0, documentsDone: 0, documentsFailed: 0, retry: null };
  const report = () => input.onProgress({ ...progress });
  const failed = (failures: DocumentFailure[]) => {
    if (failures.length === 0) return;
    progress.documentsFailed += failures.length;
    input.onFailures(failures);
  };

  async function request(method: string, path: string, body?: string): Promise<HttpResponse> {
    try {
      return await http.request({
        url: joinHostPath(input.host, path),
        method,
        headers: body === undefined ? {} : { 'Content-Type': 'application/x-ndjson' },
        body,
        signal,
      });
    } catch (error) {
      if (signal.aborted || error instanceof RequestCancelledError) throw error;
      if (error instanceof ReadOnlyHostError || error instanceof ReplyTooLargeError) throw new ImportStopped(error.message);
      throw error;
    }
  }

  async function ensureIndex(): Promise<void> {
    const head = await request('HEAD', segment);
    if (head.ok) return;
    if (head.status !== 404) throw new ImportStopped(replyText(head));
    const created = await request('PUT', segment);
    if (!created.ok && !isAlreadyThere(created)) throw new ImportStopped(replyText(created));
  }

  async function waitBeforeTry(attempt: number, cause: 'busy' | 'connection') {
    const waitMs = retryDelayMs(attempt);
    progress.retry = { attempt, waitMs, cause };
    report();
    await sleep(waitMs, signal);
    progress.retry = null;
    report();
  }

  async function send(documents: ImportDocument[], bytesRead: number) {
    let pending = documents;
    let attempt = 0;
    while (pending.length > 0) {
      let response: HttpResponse;
      try {
        response = await request('POST', `${segment}/_bulk?${BULK_FILTER}`, bulkBody(pending));
      } catch (error) {
        if (signal.aborted || error instanceof RequestCancelledError || error instanceof ImportStopped) throw error;
        // The connection dropped: the same documents again, only where ids from the file make that safe.
        const unnamed = pending.find((document) => document.idJson === undefined);
        if (unnamed) throw new UnsafeResendError(unnamed.line, error);
        if (++attempt > MAX_RETRIES) throw new ImportStopped(stopText(error));
        await waitBeforeTry(attempt, 'connection');
        continue;
      }
      if (isRetryableStatus(response.status)) {
        if (++attempt > MAX_RETRIES) {
          failed(refusedBatch(pending, response.status, response.data, response.rawText));
          break;
        }
        await waitBeforeTry(attempt, 'busy');
        continue;
      }
      if (!response.ok) {
        failed(refusedBatch(pending, response.status, response.data, response.rawText));
        break;
      }
      const outcome = readBulkReply(response.data, pending);
      progress.documentsDone += outcome.done;
      failed(outcome.failures);
      pending = outcome.again;
      if (pending.length > 0) {
        if (++attempt > MAX_RETRIES) {
          failed(readBulkReply(null, pending).failures.map((failure) => ({ ...failure, status: 429, reason: 'es_rejected_execution_exception: still busy after retries' })));
          break;
        }
        report();
        await waitBeforeTry(attempt, 'busy');
      }
    }
    progress.bytesDone = bytesRead;
    report();
  }

  // One request at a time, as a client that waits for each answer; the next batch is read and
  // built while the last one is on its way.
  let inFlight: Promise<void> | null = null;
  async function dispatch(documents: ImportDocument[], bytesRead: number) {
    if (inFlight) await inFlight;
    if (signal.aborted) throw signal.reason;
    const sending = send(documents, bytesRead);
    // A failure is taken where the next batch or the end waits for this one.
    sending.catch(() => undefined);
    inFlight = sending;
  }

  try {
    await ensureIndex();
    const collector = new BatchCollector(input.limits ?? DEFAULT_BATCH_LIMITS);
    let bytesRead = 0;
    let lastYield = performance.now();
    for await (const slice of input.slices) {
      if (signal.aborted) throw signal.reason;
      const skipped: DocumentFailure[] = [];
      for (const outcome of slice.outcomes) {
        if (outcome === null) continue;
        if ('skipped' in outcome) {
          skipped.push({ line: outcome.skipped.line, id: null, status: null, reason: '', problem: outcome.skipped.problem });
          continue;
        }
        const full = collector.add(outcome.document);
        if (full) {
          await dispatch(full, bytesRead);
          lastYield = performance.now();
        }
      }
      failed(skipped);
      bytesRead = slice.bytesRead;
      if (collector.full) {
        await dispatch(collector.take(), bytesRead);
        lastYield = performance.now();
      } else if (performance.now() - lastYield > BUSY_SLICE_MS) {
        if (skipped.length > 0) report();
        await sleep(0, signal);
        lastYield = performance.now();
      }
    }
    if (collector.size > 0) await dispatch(collector.take(), bytesRead);
    if (inFlight) await inFlight;
    progress.bytesDone = bytesRead;
    report();
    return { kind: 'done' };
  } catch (error) {
    // The request on its way is answered (or cancelled) before the end is told.
    await (inFlight as Promise<void> | null)?.catch(() => undefined);
    report();
    if (signal.aborted || error instanceof RequestCancelledError) return { kind: 'cancelled' };
    return { kind: 'failed', reason: stopText(error), cause: error };
  }
}
