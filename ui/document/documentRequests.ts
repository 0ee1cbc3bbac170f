// The requests for one document: read it, replace its source, delete it. The document is named
// by its index and id as path segments and by the routing its hit carried; the two writes only
// apply to the version that was read (if_seq_no and if_primary_term), so a document changed in
// between is refused by the cluster instead of overwritten.

export interface DocumentTarget {
  index: string;
  id: string;
  /** The hit's `_routing`; the document lives on the shard it chooses. */
  routing: string | null;
}

/** The sequence number and primary term of the version that was read. */
export interface DocumentVersionGuard {
  seqNo: number;
  primaryTerm: number;
}

export interface PlannedDocumentRequest {
  method: 'GET' | 'PUT' | 'DELETE';
  path: string;
  body?: string;
}

const MAX_INDEX_BYTES = 255;
const MAX_ID_BYTES = 512;
const MAX_ROUTING_BYTES = 512;
/** Characters no index name may hold; a remote cluster's hit ("other:index") is not reachable here either. */
const FORBIDDEN_IN_INDEX = /[\\/*?"<>| ,#:]/;

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isIndexName(name: unknown): name is string {
  return (
    typeof name === 'string' &&
    name !== '' &&
    name !== '.' &&
    name !== '..' &&
    !/^[_\-+]/.test(name) &&
    !FORBIDDEN_IN_INDEX.test(name) &&
    utf8Length(name) <= MAX_INDEX_BYTES
  );
}

const isBoundedText = (value: unknown, maxBytes: number): value is string =>
  typeof value === 'string' && value !== '' && utf8Length(value) <= maxBytes;

/**
 * The document a hit names, or null when the hit does not name one that can be addressed: an
 * index that is a pattern or lies on another cluster, a missing or oversized id, a routing that
 * is not text.
 */
export function documentTargetOf(hit: unknown): DocumentTarget | null {
  if (!isRecord(hit)) return null;
  const { _index: index, _id: id, _routing: routing } = hit;
  if (!isIndexName(index) || !isBoundedText(id, MAX_ID_BYTES)) return null;
  if (routing === undefined || routing === null) return { index, id, routing: null };
  return isBoundedText(routing, MAX_ROUTING_BYTES) ? { index, id, routing } : null;
}

/**
 * One path segment: percent-encoded, and a segment of dots alone encoded too, since a URL
 * library would otherwise resolve "." and ".." and send the request to another path.
 */
export function pathSegment(text: string): string {
  const encoded = encodeURIComponent(text);
  return /^\.+$/.test(encoded) ? encoded.replace(/\./g, '%2E') : encoded;
}

function documentPath(target: DocumentTarget, params: [string, string][]): string {
  const query = [...params, ...(target.routing === null ? [] : [['routing', target.routing] as [string, string]])]
    .map(([name, value]) => `${name}=${encodeURIComponent(value)}`)
    .join('&');
  const path = `${pathSegment(target.index)}/_doc/${pathSegment(target.id)}`;
  return query ? `${path}?${query}` : path;
}

const guardParams = (guard: DocumentVersionGuard): [string, string][] => [
  ['if_seq_no', String(guard.seqNo)],
  ['if_primary_term', String(guard.primaryTerm)],
];

export function readDocumentRequest(target: DocumentTarget): PlannedDocumentRequest {
  return { method: 'GET', path: documentPath(target, []) };
}

/** Replaces the document's source with the text exactly as given. */
export function saveDocumentRequest(target: DocumentTarget, guard: DocumentVersionGuard, sourceText: string): PlannedDocumentRequest {
  return { method: 'PUT', path: documentPath(target, guardParams(guard)), body: sourceText };
}

export function deleteDocumentRequest(target: DocumentTarget, guard: DocumentVersionGuard): PlannedDocumentRequest {
  return { method: 'DELETE', path: documentPath(target, guardParams(guard)) };
}
