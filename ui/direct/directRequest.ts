// The direct request record and the pure rules that expand it into a URL, a body, a readable
// request text and a shell command line.
import { jsonPrettyText } from '../composables/jsonPrettyText';

export const DIRECT_METHODS = ['POST', 'GET', 'PUT', 'HEAD', 'DELETE'] as const;
export type DirectMethod = (typeof DIRECT_METHODS)[number];

export interface DirectVariable {
  name: string;
  value: string;
}

/** Field names and order are persisted in templates and history entries. */
export interface DirectRequest {
  direct_query_type: string;
  direct_index: string;
  direct_url: string;
  direct_query: string;
  direct_query_variables: DirectVariable[];
}

export const INDEX_VARIABLE = 'index';

export function emptyDirectRequest(): DirectRequest {
  return { direct_query_type: 'POST', direct_index: '', direct_url: '', direct_query: '', direct_query_variables: [] };
}

export function copyDirectRequest(request: DirectRequest): DirectRequest {
  return {
    direct_query_type: request.direct_query_type,
    direct_index: request.direct_index,
    direct_url: request.direct_url,
    direct_query: request.direct_query,
    direct_query_variables: request.direct_query_variables.map((v) => ({ name: v.name, value: v.value })),
  };
}

const text = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);

/**
 * Reads a request from storage (a template or a history entry). Fields of the wrong type take
 * their defaults, and a method outside the offered five becomes the default, so nothing read
 * back can break the editor or reach the command line as an unexpected word.
 */
export function readDirectRequest(raw: unknown): DirectRequest {
  const source = raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const request = emptyDirectRequest();
  const method = text(source.direct_query_type).trim().toUpperCase();
  if ((DIRECT_METHODS as readonly string[]).includes(method)) request.direct_query_type = method;
  request.direct_index = text(source.direct_index);
  request.direct_url = text(source.direct_url);
  request.direct_query = text(source.direct_query);
  const variables = source.direct_query_variables;
  if (Array.isArray(variables)) {
    request.direct_query_variables = variables.map((v) => {
      const item = v !== null && typeof v === 'object' ? (v as Record<string, unknown>) : {};
      return { name: text(item.name), value: text(item.value) };
    });
  }
  return request;
}

/** Replaces each variable's token by its value, in list order; unknown tokens stay. */
export function substituteVariables(request: DirectRequest, source: string): string {
  let result = source;
  for (const variable of request.direct_query_variables) {
    const name = (variable.name ?? '').trim();
    if (!name) continue;
    const value = name === INDEX_VARIABLE ? request.direct_index : variable.value;
    // split/join: plain text, no replacement patterns, inserted text is not scanned again.
    result = result.split(`<${name}>`).join(value ?? '');
  }
  return result;
}

export function expandedUrl(request: DirectRequest): string {
  return substituteVariables(request, request.direct_url.trim());
}

export type ExpandedBody = { ok: true; body: string | null } | { ok: false };

/** The substituted body text, none for a blank body; fails when it is not JSON. */
export function expandedBody(request: DirectRequest): ExpandedBody {
  const trimmed = request.direct_query.trim();
  if (!trimmed) return { ok: true, body: null };
  const body = substituteVariables(request, trimmed);
  return parseJson(body).ok ? { ok: true, body } : { ok: false };
}

/** Where a request goes: the host part and the path (with its leading "/"; empty for none). */
export interface DirectRequestTarget {
  host: string;
  path: string;
}

export function directRequestTarget(host: string, request: DirectRequest): DirectRequestTarget {
  let hostPart = host.trim();
  if (hostPart.endsWith('/')) hostPart = hostPart.slice(0, -1);
  const path = expandedUrl(request);
  if (!path) return { host: hostPart, path: '' };
  return { host: hostPart, path: `/${path.startsWith('/') ? path.slice(1) : path}` };
}

export function directFullUrl(host: string, request: DirectRequest): string {
  const target = directRequestTarget(host, request);
  return target.host + target.path;
}

type Parsed = { ok: true; value: unknown } | { ok: false; message: string };

export function parseJson(source: string): Parsed {
  try {
    return { ok: true, value: JSON.parse(source) };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : '' };
  }
}

/**
 * Pretty JSON of a text: empty for blank text, none when it is not JSON. Printed from the text's
 * own tokens, so numbers, escapes and repeated keys stay exactly as the user wrote them.
 */
export function prettyJsonText(source: string): string | null {
  return jsonPrettyText(source);
}

/** The substituted trimmed body, pretty when it is JSON; none for a blank body. */
function substitutedBodyText(request: DirectRequest): string | null {
  const trimmed = request.direct_query.trim();
  if (!trimmed) return null;
  const body = substituteVariables(request, trimmed);
  const pretty = prettyJsonText(body);
  return pretty === null ? body : pretty;
}

export function directRequestText(host: string, request: DirectRequest): string {
  const head = `${request.direct_query_type} ${directFullUrl(host, request)}\n`;
  const body = substitutedBodyText(request);
  return body === null ? head : `${head}${body}\n`;
}

const singleQuoted = (value: string) => `'${value.replace(/'/g, "'\\''")}'`;

// Characters that a shell still interprets inside double quotes (and "!" for an interactive
// bash's history expansion), plus line breaks, which would end a pasted command early.
const UNSAFE_IN_DOUBLE_QUOTES = /["$`\\!\r\n]/;

/** The URL argument: in double quotes when that is inert, else in single quotes. */
function quotedUrl(url: string): string {
  return UNSAFE_IN_DOUBLE_QUOTES.test(url) ? singleQuoted(url) : `"${url}"`;
}

/** The method word, quoted unless it is plain letters. */
function methodWord(method: string): string {
  return /^[A-Za-z]+$/.test(method) ? method : singleQuoted(method);
}

const METHODS_WITHOUT_BODY = new Set(['GET', 'HEAD', 'DELETE']);

/**
 * The method option. HEAD is asked with -I: with "-X HEAD" curl waits for a body that never
 * comes, so the command would hang until the server closes the connection.
 */
function methodOption(method: string): string {
  return method === 'HEAD' ? '-I' : `-X ${methodWord(method)}`;
}

export function directCurlText(host: string, request: DirectRequest): string {
  const method = methodOption(request.direct_query_type);
  const hasBody = !METHODS_WITHOUT_BODY.has(request.direct_query_type) && request.direct_query.trim() !== '';
  const header = '  -H "Content-Type: application/json" \\';
  if (!request.direct_url.trim()) {
    const first = `curl -sS ${method} "<host>/<path>" \\`;
    return hasBody ? [first, header, "  --data '<json>'"].join('\n') : first;
  }
  const url = directFullUrl(host, request);
  // curl reads brackets and braces in a URL as a glob pattern unless told not to.
  const globOff = /[[\]{}]/.test(url) ? ' -g' : '';
  const command = `curl -sS${globOff} ${method} ${quotedUrl(url)}`;
  if (!hasBody) return command;
  return [`${command} \\`, header, `  --data ${singleQuoted(substitutedBodyText(request) ?? '')}`].join('\n');
}

/** A variable name that can stand in a token: no whitespace, no angle brackets. */
export function isTokenName(name: string): boolean {
  return /^[^\s<>]+$/.test(name.trim());
}

/** The parser's complaint about a body as typed (tokens not substituted); none when blank or valid. */
export function bodyJsonError(body: string): string | null {
  if (!body.trim()) return null;
  const parsed = parseJson(body);
  return parsed.ok ? null : parsed.message || 'Invalid JSON';
}

/** The index (or alias, or list) the request's path starts with; empty for an endpoint such as "_cat". */
export function requestIndexName(request: DirectRequest): string {
  const first = expandedUrl(request).replace(/^\/+/, '').split(/[/?]/, 1)[0] ?? '';
  return first.startsWith('_') ? '' : first;
}
