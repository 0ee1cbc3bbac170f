// The import that runs now (one at a time): what it has done, the documents the cluster refused
// (the first ones kept, the rest counted), and its end.
import { defineStore } from 'pinia';
import { ref, shallowRef } from 'vue';
import type { MessageKey } from '../i18n/messageKeys';
import { translate } from '../i18n/translate';
import { joinHostPath } from '../servers/hostText';
import { useConnectionStore } from '../servers/useConnectionStore';
import { CsvRecordTooLongError, CsvUnclosedQuoteError } from './importCsv';
import { streamText } from './importFileText';
import type { DocumentFailure } from './importReply';
import { UnsafeResendError, runImport, type ImportEnd, type ImportProgress } from './importRun';
import { CsvHeaderError, parsedSlices, type ImportFormat } from './importSource';
import { isImportIndexName } from './importTarget';

/** How many refused documents are listed; the rest are counted. */
export const SHOWN_FAILURES = 100;

export type ImportPhase = 'idle' | 'running' | 'done' | 'cancelled' | 'failed';

export interface ImportFile {
  name: string;
  size: number;
  stream(): ReadableStream<Uint8Array>;
}

/** The person's words for what is wrong with the file itself; null for any other failure. */
function fileProblemText(cause: unknown): string | null {
  if (cause instanceof CsvHeaderError) return translate('import.csvHeader');
  if (cause instanceof UnsafeResendError) return translate('import.unsafeResend', { line: cause.firstLine });
  const keys: Array<[new (...args: never[]) => { line: number }, MessageKey]> = [
    [CsvUnclosedQuoteError, 'import.csvUnclosed'],
    [CsvRecordTooLongError, 'import.csvTooLong'],
  ];
  for (const [type, key] of keys) if (cause instanceof type) return translate(key, { line: cause.line });
  return null;
}

const NO_PROGRESS: ImportProgress = { bytesDone: 0, documentsDone: 0, documentsFailed: 0, retry: null };

export const useImportStore = defineStore('import', () => {
  const connection = useConnectionStore();
  const phase = ref<ImportPhase>('idle');
  const index = ref('');
  const bytesTotal = ref(0);
  const progress = shallowRef<ImportProgress>(NO_PROGRESS);
  const startedAt = ref(0);
  const elapsedMs = ref(0);
  const failures = shallowRef<DocumentFailure[]>([]);
  const failureText = ref<string | null>(null);
  let controller: AbortController | null = null;

  /** The read-only refusal of an import into the connected host; null when it may write. */
  function refusal(): string | null {
    return connection.readOnlyRefusal({ method: 'POST', url: joinHostPath(connection.host, '_bulk') });
  }

  function reset(): void {
    if (phase.value === 'running') return;
    phase.value = 'idle';
    progress.value = NO_PROGRESS;
    failures.value = [];
    failureText.value = null;
    elapsedMs.value = 0;
  }

  function keepFailures(list: DocumentFailure[]) {
    const room = SHOWN_FAILURES - failures.value.length;
    if (room > 0) failures.value = [...failures.value, ...list.slice(0, room)];
  }

  function finish(end: ImportEnd) {
    elapsedMs.value = performance.now() - startedAt.value;
    phase.value = end.kind;
    failureText.value = end.kind === 'failed' ? fileProblemText(end.cause) ?? end.reason : null;
  }

  /** Imports the file into the index; false when it did not start (bad name, not connected, read-only). */
  async function start(file: ImportFile, target: string, format: ImportFormat): Promise<boolean> {
    if (phase.value === 'running' || connection.status !== 'connected' || !isImportIndexName(target)) return false;
    reset();
    const refused = refusal();
    if (refused !== null) {
      phase.value = 'failed';
      failureText.value = refused;
      return false;
    }
    const own = new AbortController();
    controller = own;
    index.value = target;
    bytesTotal.value = file.size;
    startedAt.value = performance.now();
    phase.value = 'running';
    let end: ImportEnd;
    try {
      end = await runImport({
        http: connection.authenticatedHttp,
        host: connection.host,
        index: target,
        slices: parsedSlices(streamText(file.stream()), format),
        signal: own.signal,
        onProgress: (next) => {
          progress.value = next;
          elapsedMs.value = performance.now() - startedAt.value;
        },
        onFailures: keepFailures,
      });
    } catch (error) {
      end = { kind: 'failed', reason: error instanceof Error ? error.message : String(error) };
    }
    if (controller === own) controller = null;
    finish(end);
    return true;
  }

  function cancel(): void {
    controller?.abort();
  }

  return { phase, index, bytesTotal, progress, elapsedMs, failures, failureText, refusal, start, cancel, reset };
});
