// The export loop: the next page is read while the previous one is written, never more, so
// memory holds at most two pages whatever the number of documents.
import type { DownloadsFile, DownloadsFiles } from '../platform/downloadsFiles';
import type { ExportPage, ExportReader } from './exportReader';

/**
 * A new file for the export; an existing file of that name is replaced only when `askReplace`
 * answers yes. Null when the person said no (nothing was touched).
 */
export async function createExportFile(
  downloads: DownloadsFiles,
  name: string,
  askReplace: () => Promise<boolean>,
): Promise<DownloadsFile | null> {
  const created = await downloads.create(name, false);
  if (created) return created;
  return (await askReplace()) ? downloads.create(name, true) : null;
}

export interface ExportSink {
  write(bytes: Uint8Array): Promise<void>;
  /** Writes what is still buffered and closes the file. */
  close(): Promise<void>;
}

export function plainSink(file: DownloadsFile): ExportSink {
  return { write: (bytes) => file.append(bytes), close: () => file.close() };
}

const GZIP_FLUSH_BYTES = 1024 * 1024;

/** Whether the page can compress (CompressionStream with gzip). */
export function canGzip(): boolean {
  return typeof CompressionStream === 'function';
}

/** Compresses with the engine's gzip and appends the compressed bytes in pieces of about 1 MiB. */
export function gzipSink(file: DownloadsFile): ExportSink {
  const stream = new CompressionStream('gzip');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let pending: Uint8Array[] = [];
  let pendingBytes = 0;
  const flush = async () => {
    if (pendingBytes === 0) return;
    const joined = new Uint8Array(pendingBytes);
    let at = 0;
    for (const chunk of pending) {
      joined.set(chunk, at);
      at += chunk.length;
    }
    pending = [];
    pendingBytes = 0;
    await file.append(joined);
  };
  const pump = (async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pending.push(value);
      pendingBytes += value.length;
      if (pendingBytes >= GZIP_FLUSH_BYTES) await flush();
    }
    await flush();
  })();
  // A failed append ends the pump; the next write or the close reports it.
  let pumpError: unknown = null;
  pump.catch((error: unknown) => {
    pumpError = error;
    void writer.abort(error).catch(() => undefined);
  });
  return {
    async write(bytes) {
      if (pumpError) throw pumpError;
      await writer.ready;
      // The encoder's bytes sit in a plain ArrayBuffer, never a shared one.
      await writer.write(bytes as Uint8Array<ArrayBuffer>);
    },
    async close() {
      if (pumpError) throw pumpError;
      await writer.close();
      await pump;
      await file.close();
    },
  };
}

export type ExportStage = 'read' | 'write';

/** Why an export stopped, and how many documents the file holds by then. */
export class ExportFailure extends Error {
  constructor(
    readonly stage: ExportStage,
    readonly written: number,
    readonly reason: unknown,
  ) {
    super(reason instanceof Error ? reason.message : String(reason));
  }
}

export interface ExportRun {
  reader: ExportReader;
  sink: ExportSink;
  /** The file's first bytes (a header line), written before the first page. */
  head?: string;
  /** The page's part of the file. */
  encode(page: ExportPage): string | Uint8Array;
  onProgress(written: number, total: number | null): void;
  signal: AbortSignal;
}

/**
 * Reads and writes until every hit is in the file; answers the number written. Throws an
 * ExportFailure (stage, documents written so far) when a read or a write fails, also when the
 * signal aborts (as a read failure). The reader and the file are closed in every case.
 */
export async function runExport(run: ExportRun): Promise<number> {
  const encoder = new TextEncoder();
  let written = 0;
  let writing: Promise<void> = Promise.resolve();
  let writeError: { error: unknown } | null = null;
  const startWrite = (bytes: Uint8Array, count: number) => {
    writing = run.sink.write(bytes).then(
      () => {
        written += count;
        run.onProgress(written, run.reader.total);
      },
      (error: unknown) => {
        writeError = { error };
      },
    );
  };
  const failedWrite = () => (writeError ? new ExportFailure('write', written, writeError.error) : null);

  try {
    if (run.head) startWrite(encoder.encode(run.head), 0);
    for (;;) {
      let page: ExportPage | null;
      try {
        run.signal.throwIfAborted();
        page = await run.reader.next(run.signal);
        // A page that arrives after Cancel is not written.
        run.signal.throwIfAborted();
      } catch (error) {
        await writing;
        throw failedWrite() ?? new ExportFailure('read', written, error);
      }
      await writing;
      const failed = failedWrite();
      if (failed) throw failed;
      if (page === null) break;
      if (written === 0) run.onProgress(0, run.reader.total);
      const lines = run.encode(page);
      const bytes = typeof lines === 'string' ? encoder.encode(lines) : lines;
      startWrite(bytes, page.places.hits.length);
    }
    await writing;
    const failed = failedWrite();
    if (failed) throw failed;
    try {
      await run.sink.close();
    } catch (error) {
      throw new ExportFailure('write', written, error);
    }
    return written;
  } catch (error) {
    await run.sink.close().catch(() => undefined);
    throw error;
  } finally {
    await run.reader.close();
  }
}
