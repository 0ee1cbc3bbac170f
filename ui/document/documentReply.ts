// What the cluster answers about one document, read without trusting it. The source the person
// edits is cut out of the reply's own text (never parsed into numbers and printed again), so big
// integers, exponents and repeated keys reach the editor exactly as the cluster stored them.
import { jsonPrettyText } from '../composables/jsonPrettyText';
import type { HttpResponse } from '../platform/types';
import type { DocumentVersionGuard } from './documentRequests';

export interface OpenedDocument {
  /** The whole reply, for the tree. */
  reply: unknown;
  version: number | null;
  /** The version the writes are conditional on; null when the reply named none (writes refused). */
  guard: DocumentVersionGuard | null;
  /** The source as pretty text made from its own tokens; null when the reply holds no object source. */
  sourceText: string | null;
}

export type DocumentFailure = { kind: 'notFound'; detail: string } | { kind: 'conflict' } | { kind: 'refused'; detail: string };

/** How much of a reply's text a failure quotes. */
const DETAIL_CHARS = 400;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const isCount = (value: unknown, least: number): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= least;

/** The sequence number and primary term a reply names, or null unless both are sound. */
export function versionGuardOf(reply: unknown): DocumentVersionGuard | null {
  if (!isRecord(reply)) return null;
  const { _seq_no: seqNo, _primary_term: primaryTerm } = reply;
  return isCount(seqNo, 0) && isCount(primaryTerm, 1) ? { seqNo, primaryTerm } : null;
}

export function versionOf(reply: unknown): number | null {
  return isRecord(reply) && isCount(reply._version, 0) ? reply._version : null;
}

/**
 * The text of a top-level member's value, as pretty text from the reply's own tokens. Null when
 * the text is not a JSON object, or holds the key not once (a repeated key is ambiguous).
 * Pretty text puts every top-level member on a line indented by exactly two spaces and a string
 * never holds a line break, so the value's lines are found by their indentation.
 */
export function topLevelMemberText(objectText: string, key: string): string | null {
  const pretty = jsonPrettyText(objectText);
  if (pretty === null || !pretty.startsWith('{')) return null;
  const lines = pretty.split('\n');
  const head = `  ${JSON.stringify(key)}: `;
  const starts = lines.flatMap((line, i) => (line.startsWith(head) ? [i] : []));
  if (starts.length !== 1) return null;
  const first = lines[starts[0]].slice(head.length).replace(/,$/, '');
  if (first !== '{' && first !== '[') return first;
  const close = first === '{' ? '}' : ']';
  const body: string[] = [first];
  for (let i = starts[0] + 1; i < lines.length; i++) {
    const line = lines[i];
    if (line === `  ${close}` || line === `  ${close},`) {
      body.push(close);
      return body.join('\n');
    }
    body.push(line.slice(2));
  }
  return null;
}

/** The source to edit: the reply's `_source` when it is one object, else null. */
export function sourceTextOf(rawText: string): string | null {
  const text = topLevelMemberText(rawText, '_source');
  return text !== null && text.startsWith('{') ? text : null;
}

/** A failed answer as a sentence's detail: the cluster's error type and reason, or its text. */
export function failureDetail(response: HttpResponse): string {
  const error = isRecord(response.data) ? response.data.error : undefined;
  let said = '';
  if (isRecord(error)) {
    said = [error.type, error.reason].filter((part) => typeof part === 'string' && part !== '').join(': ');
  } else if (typeof error === 'string') {
    said = error;
  }
  if (said === '') said = response.rawText.trim();
  if (said.length > DETAIL_CHARS) said = `${said.slice(0, DETAIL_CHARS)}…`;
  return said === '' ? `HTTP ${response.status}` : `HTTP ${response.status}: ${said}`;
}

export function documentFailureOf(response: HttpResponse): DocumentFailure {
  if (response.status === 409) return { kind: 'conflict' };
  if (response.status === 404) return { kind: 'notFound', detail: failureDetail(response) };
  return { kind: 'refused', detail: failureDetail(response) };
}

/** A read's answer: the document, or why there is none to show. */
export function readOpenedDocument(response: HttpResponse): { document: OpenedDocument } | { failure: DocumentFailure } {
  if (!response.ok) return { failure: documentFailureOf(response) };
  const reply = response.data;
  if (!isRecord(reply)) return { failure: { kind: 'refused', detail: failureDetail(response) } };
  if (reply.found !== true) return { failure: { kind: 'notFound', detail: failureDetail(response) } };
  return {
    document: { reply, version: versionOf(reply), guard: versionGuardOf(reply), sourceText: sourceTextOf(response.rawText) },
  };
}

export type SourceProblem = 'notJson' | 'notObject';

/** What keeps a typed source from being saved, checked on its own tokens; null when it is one JSON object. */
export function sourceTextProblem(text: string): SourceProblem | null {
  const pretty = jsonPrettyText(text);
  if (pretty === null) return 'notJson';
  return pretty.startsWith('{') ? null : 'notObject';
}
