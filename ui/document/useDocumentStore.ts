// One document opened from a hit: read, then edited or deleted only when the person asks, each
// write conditional on the version that was read and sent only to the host it was read from.
import { defineStore } from 'pinia';
import { ref, shallowRef } from 'vue';
import { jsonPrettyText } from '../composables/jsonPrettyText';
import type { MessageKey } from '../i18n/messageKeys';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath } from '../servers/hostText';
import { ReadOnlyHostError } from '../servers/readOnlyHosts';
import { useConnectionStore } from '../servers/useConnectionStore';
import {
  deleteDocumentRequest,
  documentTargetOf,
  readDocumentRequest,
  saveDocumentRequest,
  type DocumentTarget,
  type PlannedDocumentRequest,
} from './documentRequests';
import {
  documentFailureOf,
  readOpenedDocument,
  sourceTextProblem,
  versionGuardOf,
  versionOf,
  type DocumentFailure,
  type OpenedDocument,
} from './documentReply';

export type DocumentPhase = 'closed' | 'loading' | 'shown' | 'failed' | 'deleted';
export type DocumentMode = 'view' | 'edit' | 'confirmDelete';

/** A sentence for the dialog: its key, its placeholders, and whether it reports a failure. */
export interface DocumentNotice {
  key: MessageKey;
  params: Record<string, string | number>;
  failed: boolean;
}

type Write = 'save' | 'delete';

const FAILURE_KEYS: Record<Write | 'read', Record<DocumentFailure['kind'], MessageKey>> = {
  read: { notFound: 'document.notFound', conflict: 'document.loadFailed', refused: 'document.loadFailed' },
  save: { notFound: 'document.notFound', conflict: 'document.conflictOnSave', refused: 'document.saveFailed' },
  delete: { notFound: 'document.notFound', conflict: 'document.conflictOnDelete', refused: 'document.deleteFailed' },
};

const failed = (key: MessageKey, params: Record<string, string | number> = {}): DocumentNotice => ({ key, params, failed: true });

export const useDocumentStore = defineStore('document', () => {
  const connection = useConnectionStore();

  const phase = ref<DocumentPhase>('closed');
  const mode = ref<DocumentMode>('view');
  const target = shallowRef<DocumentTarget | null>(null);
  const opened = shallowRef<OpenedDocument | null>(null);
  /** The editor's text, sent exactly as it is. */
  const draft = ref('');
  const busy = ref(false);
  const notice = shallowRef<DocumentNotice | null>(null);
  /** The host the document was read from; its writes go nowhere else. */
  let host = '';
  // Each opening, reload and close counts; an answer for an earlier one is dropped.
  let generation = 0;

  function send(planned: PlannedDocumentRequest): Promise<HttpResponse> {
    const request: HttpRequest = { url: joinHostPath(host, planned.path), method: planned.method };
    if (planned.body !== undefined) {
      request.headers = { 'Content-Type': 'application/json' };
      request.body = planned.body;
    }
    return connection.authenticatedHttp.request(request);
  }

  function failureNotice(write: Write | 'read', failure: DocumentFailure): DocumentNotice {
    return failed(FAILURE_KEYS[write][failure.kind], 'detail' in failure ? { detail: failure.detail } : {});
  }

  function thrownNotice(write: Write | 'read', error: unknown): DocumentNotice {
    const detail = errorMessageOf(error) ?? String(error);
    if (error instanceof ReadOnlyHostError) return failed('document.readOnly', { detail });
    return failed(write === 'read' ? 'document.loadFailed' : write === 'save' ? 'document.saveFailed' : 'document.deleteFailed', { detail });
  }

  async function read(): Promise<void> {
    const own = ++generation;
    const current = target.value;
    if (current === null) return;
    phase.value = 'loading';
    mode.value = 'view';
    busy.value = true;
    try {
      const answer = readOpenedDocument(await send(readDocumentRequest(current)));
      if (own !== generation) return;
      if ('failure' in answer) {
        opened.value = null;
        phase.value = 'failed';
        notice.value = failureNotice('read', answer.failure);
      } else {
        opened.value = answer.document;
        phase.value = 'shown';
        notice.value = null;
      }
    } catch (error) {
      if (own !== generation) return;
      opened.value = null;
      phase.value = 'failed';
      notice.value = thrownNotice('read', error);
    } finally {
      if (own === generation) busy.value = false;
    }
  }

  /** Opens the document a hit names (a read); false when the hit names none or no host is connected. */
  async function open(hit: unknown): Promise<boolean> {
    const named = documentTargetOf(hit);
    if (named === null || connection.status !== 'connected' || !connection.host) return false;
    host = connection.host;
    target.value = named;
    opened.value = null;
    notice.value = null;
    draft.value = '';
    await read();
    return true;
  }

  async function reload(): Promise<void> {
    if (phase.value === 'closed' || busy.value) return;
    notice.value = null;
    await read();
  }

  function close(): void {
    generation++;
    phase.value = 'closed';
    mode.value = 'view';
    target.value = null;
    opened.value = null;
    draft.value = '';
    busy.value = false;
    notice.value = null;
    host = '';
  }

  /**
   * Why a write may not be sent now, or null: nothing shown to write, the version unknown, another
   * host connected since the read, or a read-only host (told before anything is typed or asked).
   */
  function writeRefusal(planned: (t: DocumentTarget, guard: NonNullable<OpenedDocument['guard']>) => PlannedDocumentRequest): DocumentNotice | null {
    const doc = opened.value;
    if (phase.value !== 'shown' || doc === null || target.value === null) return failed('document.noDocument');
    if (doc.guard === null) return failed('document.noVersion');
    if (connection.status !== 'connected' || connection.host !== host) return failed('document.hostChanged');
    const request = planned(target.value, doc.guard);
    const refusal = connection.readOnlyRefusal({ url: joinHostPath(host, request.path), method: request.method });
    return refusal === null ? null : failed('document.readOnly', { detail: refusal });
  }

  function startEdit(): void {
    if (busy.value) return;
    const refusal = writeRefusal((t, guard) => saveDocumentRequest(t, guard, ''));
    if (refusal !== null) {
      notice.value = refusal;
      return;
    }
    const source = opened.value!.sourceText;
    if (source === null) {
      notice.value = failed('document.noSource');
      return;
    }
    draft.value = source;
    notice.value = null;
    mode.value = 'edit';
  }

  function cancelEdit(): void {
    if (busy.value) return;
    mode.value = 'view';
    notice.value = null;
  }

  /** Re-prints the draft from its own tokens; a text that is not JSON stays as typed. */
  function formatDraft(): void {
    if (mode.value !== 'edit') return;
    const pretty = jsonPrettyText(draft.value);
    if (pretty === null) {
      notice.value = failed('document.formatFailed');
      return;
    }
    draft.value = pretty;
    notice.value = null;
  }

  /** Sends the draft as typed, once it is one JSON object; a conflict or failure keeps the draft. */
  async function save(): Promise<boolean> {
    if (busy.value || mode.value !== 'edit') return false;
    const text = draft.value;
    const problem = sourceTextProblem(text);
    if (problem !== null) {
      notice.value = failed(problem === 'notJson' ? 'document.notJson' : 'document.notObject');
      return false;
    }
    const refusal = writeRefusal((t, guard) => saveDocumentRequest(t, guard, text));
    if (refusal !== null) {
      notice.value = refusal;
      return false;
    }
    const own = generation;
    const planned = saveDocumentRequest(target.value!, opened.value!.guard!, text);
    busy.value = true;
    try {
      const response = await send(planned);
      if (own !== generation) return false;
      if (!response.ok) {
        notice.value = failureNotice('save', documentFailureOf(response));
        return false;
      }
      const guard = versionGuardOf(response.data);
      const version = versionOf(response.data);
      const shownSource = jsonPrettyText(text);
      opened.value = {
        reply: { ...(opened.value!.reply as object), _version: version, _seq_no: guard?.seqNo, _primary_term: guard?.primaryTerm, _source: parsedForTree(text) },
        version,
        guard,
        sourceText: shownSource,
      };
      mode.value = 'view';
      notice.value = guard === null ? failed('document.noVersion') : { key: 'document.saved', params: { version: version ?? '' }, failed: false };
      return true;
    } catch (error) {
      if (own === generation) notice.value = thrownNotice('save', error);
      return false;
    } finally {
      if (own === generation) busy.value = false;
    }
  }

  /** Asks before deleting: the dialog shows the question naming index and id. */
  function askDelete(): void {
    if (busy.value) return;
    const refusal = writeRefusal(deleteDocumentRequest);
    if (refusal !== null) {
      notice.value = refusal;
      return;
    }
    notice.value = null;
    mode.value = 'confirmDelete';
  }

  function cancelDelete(): void {
    if (mode.value === 'confirmDelete') mode.value = 'view';
  }

  async function confirmDelete(): Promise<boolean> {
    if (busy.value || mode.value !== 'confirmDelete') return false;
    const refusal = writeRefusal(deleteDocumentRequest);
    if (refusal !== null) {
      mode.value = 'view';
      notice.value = refusal;
      return false;
    }
    const own = generation;
    const named = target.value!;
    busy.value = true;
    try {
      const response = await send(deleteDocumentRequest(named, opened.value!.guard!));
      if (own !== generation) return false;
      mode.value = 'view';
      if (!response.ok) {
        notice.value = failureNotice('delete', documentFailureOf(response));
        return false;
      }
      phase.value = 'deleted';
      notice.value = { key: 'document.deleted', params: { index: named.index, id: named.id }, failed: false };
      return true;
    } catch (error) {
      if (own === generation) {
        mode.value = 'view';
        notice.value = thrownNotice('delete', error);
      }
      return false;
    } finally {
      if (own === generation) busy.value = false;
    }
  }

  return {
    phase,
    mode,
    target,
    opened,
    draft,
    busy,
    notice,
    open,
    reload,
    close,
    startEdit,
    cancelEdit,
    formatDraft,
    save,
    askDelete,
    cancelDelete,
    confirmDelete,
  };
});

/** The saved source for the tree only (the editor keeps the text itself); the text when it does not parse. */
function parsedForTree(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}
