// Which cluster requests only read. A request that reads may run without being asked (a restore,
// a re-run) and may go to a host marked read-only; everything else may not. The check fails
// closed: a method or a path it does not recognise as reading counts as a write.

/** Endpoints that read when posted to, after an optional target (and, on old clusters, a type). */
const READ_ENDPOINTS = [
  ['_search'],
  ['_search', 'template'],
  ['_msearch'],
  ['_msearch', 'template'],
  ['_count'],
  ['_mget'],
  ['_field_caps'],
  ['_validate', 'query'],
  ['_terms_enum'],
  ['_rank_eval'],
  // Search contexts (point in time, scroll): they hold a view of the data and change none of it.
  ['_pit'],
  ['_search', 'point_in_time'],
  ['_search', 'scroll'],
];

/** Closing named search contexts (the ids go in the body); closing all of them is not included. */
const CONTEXT_RELEASES = ['_pit', '_search/point_in_time', '_search/scroll'];

/** Query-language endpoints, addressed without a target. */
const QUERY_LANGUAGE_ENDPOINTS = [
  ['_sql'],
  ['_sql', 'translate'],
  ['_query'],
  ['_plugins', '_sql'],
  ['_plugins', '_ppl'],
  ['_plugins', '_sql', '_explain'],
  ['_plugins', '_ppl', '_explain'],
  ['_opendistro', '_sql'],
  ['_opendistro', '_ppl'],
  ['_opendistro', '_sql', '_explain'],
  ['_opendistro', '_ppl', '_explain'],
];

// OpenSearch's SQL also accepts DELETE statements: a statement runs on its own only when it
// starts with a word that reads.
const SQL_READ_WORDS = new Set(['SELECT', 'SHOW', 'DESCRIBE', 'DESC', 'EXPLAIN']);
const SQL_STATEMENT_ENDPOINTS = new Set(['_sql', '_plugins/_sql', '_opendistro/_sql', '_plugins/_sql/_explain', '_opendistro/_sql/_explain']);

/**
 * The path's segments as the cluster routes them: query and fragment removed, empty segments
 * dropped, each percent-decoded. Null when a segment cannot be decoded.
 */
export function pathSegments(path: string): string[] | null {
  const end = path.search(/[?#]/);
  const segments: string[] = [];
  for (const raw of (end === -1 ? path : path.slice(0, end)).split('/')) {
    if (!raw) continue;
    try {
      segments.push(decodeURIComponent(raw));
    } catch {
      return null;
    }
  }
  return segments;
}

/** An index expression (or `_all`); names of system endpoints and document APIs start with "_". */
const isTarget = (segment: string) => segment === '_all' || !segment.startsWith('_');
const isTypeName = (segment: string) => !segment.startsWith('_');

function endsWith(segments: string[], tail: string[]): boolean {
  return segments.length >= tail.length && tail.every((word, k) => segments[segments.length - tail.length + k] === word);
}

/** Target, endpoint; or target, type, endpoint (typed clusters); or the endpoint alone. */
function isReadEndpoint(segments: string[]): boolean {
  return READ_ENDPOINTS.some((endpoint) => {
    if (!endsWith(segments, endpoint)) return false;
    const head = segments.slice(0, segments.length - endpoint.length);
    if (head.length === 0) return true;
    if (!isTarget(head[0])) return false;
    return head.length === 1 || (head.length === 2 && isTypeName(head[1]));
  });
}

/** `target/_explain/id`, or `target/type/id/_explain` on typed clusters. */
function isExplain(segments: string[]): boolean {
  if (segments.length === 3) return isTarget(segments[0]) && segments[1] === '_explain';
  return segments.length === 4 && isTarget(segments[0]) && isTypeName(segments[1]) && segments[3] === '_explain';
}

function queryLanguageEndpoint(segments: string[]): string | null {
  const joined = segments.join('/');
  return QUERY_LANGUAGE_ENDPOINTS.some((endpoint) => endpoint.join('/') === joined) ? joined : null;
}

function firstWord(text: string): string {
  return (/^\s*([A-Za-z]+)/.exec(text.slice(0, 64))?.[1] ?? '').toUpperCase();
}

function sqlStatementReads(body: string | null): boolean {
  if (body === null) return false;
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return false;
  }
  if (parsed === null || typeof parsed !== 'object') return false;
  const statement = (parsed as Record<string, unknown>).query;
  return typeof statement === 'string' && SQL_READ_WORDS.has(firstWord(statement));
}

/** The method as the request will send it: surrounding whitespace removed, upper case. */
export function normalizedMethod(method: string): string {
  return method.trim().toUpperCase();
}

/**
 * True when a POST of this body to this path only reads: a search, count, multi-get,
 * field-capabilities, validate, explain, terms-enum, ranking-evaluation or query-language
 * endpoint. The body (read only for SQL) is none when there is none or it is not JSON.
 */
export function postOnlyReads(path: string, body: () => string | null): boolean {
  const segments = pathSegments(path);
  if (!segments) return false;
  if (isReadEndpoint(segments) || isExplain(segments)) return true;
  const language = queryLanguageEndpoint(segments);
  if (language === null) return false;
  return !SQL_STATEMENT_ENDPOINTS.has(language) || sqlStatementReads(body());
}

/**
 * True when a request of this method to this path only reads: a GET or HEAD, a POST that
 * `postOnlyReads`, or a DELETE that closes named search contexts. Any other method, also one not
 * known at all, counts as a write.
 */
export function requestOnlyReads(method: string, path: string, body: () => string | null): boolean {
  const sent = normalizedMethod(method);
  if (sent === 'GET' || sent === 'HEAD') return true;
  if (sent === 'DELETE') return CONTEXT_RELEASES.includes(pathSegments(path)?.join('/') ?? '');
  return sent === 'POST' && postOnlyReads(path, body);
}
