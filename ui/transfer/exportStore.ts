// The export of every hit of the shown search: the dialog's choices, the running export and its
// progress. One export at a time.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { translate } from '../i18n/translate';
import { failureText } from '../platform/hostErrorText';
import { getPlatformContext } from '../platform/platformContext';
import { joinHostPath } from '../servers/hostText';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useConfirmDialogStore } from '../shell/useConfirmDialogStore';
import { exportFileName, withFormatExtension, csvHead, csvLines, hitValues, ndjsonLines, type ExportFormat } from './exportLines';
import { DEFAULT_READER_OPTIONS, createExportReader, type ClusterSend } from './exportReader';
import { ExportFailure, canGzip, createExportFile, gzipSink, plainSink, runExport } from './exportRun';
import type { ExportSearch } from './exportSearch';

export type ExportPhase = 'setup' | 'running' | 'done' | 'failed' | 'cancelled';
/** Which results opened the dialog. */
export type ExportOrigin = 'constructor' | 'direct';

export const useExportStore = defineStore('export', () => {
  const connection = useConnectionStore();

  const origin = ref<ExportOrigin | null>(null);
  const phase = ref<ExportPhase>('setup');
  const format = ref<ExportFormat>('ndjson');
  const gzip = ref(false);
  const fileName = ref('');
  const written = ref(0);
  const total = ref<number | null>(null);
  const startedAt = ref(0);
  const lastProgressAt = ref(0);
  const filePath = ref('');
  /** The failure's own words, and where it happened. */
  const failure = ref('');
  const failedStage = ref<'create' | 'read' | 'write'>('read');
  let search: ExportSearch | null = null;
  let columns: string[] = [];
  let controller: AbortController | null = null;

  const open = computed(() => origin.value !== null);
  const running = computed(() => phase.value === 'running');
  /** Documents per second since the start. */
  const rate = computed(() => {
    const seconds = (lastProgressAt.value - startedAt.value) / 1000;
    return seconds > 0 ? written.value / seconds : 0;
  });
  /** Seconds still needed at the rate so far; null while unknown. */
  const secondsLeft = computed(() => {
    if (total.value === null || rate.value <= 0) return null;
    return Math.max(0, (total.value - written.value) / rate.value);
  });

  function openDialog(from: ExportOrigin, what: ExportSearch, tableColumns: readonly string[]) {
    if (running.value) {
      origin.value = from;
      return;
    }
    origin.value = from;
    search = what;
    columns = [...tableColumns];
    phase.value = 'setup';
    written.value = 0;
    total.value = null;
    filePath.value = '';
    failure.value = '';
    gzip.value = false;
    fileName.value = exportFileName(what.index, new Date(), format.value, false);
  }

  function closeDialog() {
    if (running.value) return;
    origin.value = null;
  }

  function choose(next: { format?: ExportFormat; gzip?: boolean }) {
    if (next.format) format.value = next.format;
    if (next.gzip !== undefined) gzip.value = next.gzip && canGzip();
    fileName.value = withFormatExtension(fileName.value, format.value, gzip.value);
  }

  // Every page goes to the host the export started on, also when the bar moves to another one.
  const sendTo = (host: string): ClusterSend => async (method, path, body, signal, replyAs) =>
    connection.authenticatedHttp.request({
      url: joinHostPath(host, path),
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
      signal,
      replyAs,
    });

  async function createFile(name: string) {
    const downloads = getPlatformContext().downloads;
    if (!downloads) throw new Error(translate('export.noFiles'));
    return createExportFile(downloads, name, () =>
      useConfirmDialogStore().ask(translate('export.replaceQuestion', { name }), translate('export.title')),
    );
  }

  async function start(): Promise<void> {
    if (running.value || !search || phase.value !== 'setup') return;
    const name = fileName.value.trim();
    if (!name) return;
    const what = search;
    const host = connection.host;
    const chosenFormat = format.value;
    const tableColumns = columns;
    phase.value = 'running';
    failure.value = '';
    controller = new AbortController();
    const signal = controller.signal;
    let file;
    try {
      file = await createFile(name);
    } catch (error) {
      phase.value = 'failed';
      failedStage.value = 'create';
      failure.value = failureText(error);
      return;
    }
    if (!file) {
      phase.value = 'setup';
      return;
    }
    filePath.value = file.path;
    startedAt.value = Date.now();
    lastProgressAt.value = startedAt.value;
    const reader = createExportReader(sendTo(host), what, {
      ...DEFAULT_READER_OPTIONS,
      openSearch: connection.product === 'opensearch',
    });
    try {
      const count = await runExport({
        reader,
        sink: gzip.value && canGzip() ? gzipSink(file) : plainSink(file),
        head: chosenFormat === 'csv' ? csvHead(tableColumns) : undefined,
        encode: chosenFormat === 'csv' ? (page) => csvLines(hitValues(page), tableColumns) : ndjsonLines,
        onProgress: (done, all) => {
          written.value = done;
          total.value = all;
          lastProgressAt.value = Date.now();
        },
        signal,
      });
      written.value = count;
      phase.value = 'done';
    } catch (error) {
      const failed = error instanceof ExportFailure ? error : new ExportFailure('read', written.value, error);
      written.value = failed.written;
      if (signal.aborted) {
        phase.value = 'cancelled';
        return;
      }
      phase.value = 'failed';
      failedStage.value = failed.stage;
      failure.value = failureText(failed.reason);
    } finally {
      controller = null;
    }
  }

  function cancel() {
    controller?.abort(new Error(translate('export.cancelled')));
  }

  return {
    origin,
    open,
    phase,
    running,
    format,
    gzip,
    fileName,
    written,
    total,
    rate,
    secondsLeft,
    filePath,
    failure,
    failedStage,
    openDialog,
    closeDialog,
    choose,
    start,
    cancel,
  };
});
