// Which shown reply can be exported whole, and the search that reads every hit of it again.
import { jsonOutline, memberValue } from '../composables/jsonOutline';
import { pathSegments } from '../platform/requestReads';

/** The search request that produced the shown reply, as it was sent. */
export interface SentSearch {
  /** The path after the host, with its query string. */
  path: string;
  /** The body as sent, or null. */
  body: string | null;
}

/** Every matching document of a search, without the paging, sorting and summaries of the reply. */
export interface ExportSearch {
  /** The index expression the search named (`_all` when it named none). */
  index: string;
  /** The search's query parameters that choose documents (`q` and its companions). */
  params: [string, string][];
  /**
   * The body members that choose documents and shape their sources, each as the JSON text that
   * was sent (a parse would round numbers beyond double precision in a term and change the match).
   */
  query: Record<string, string>;
}

// What decides which documents match and what of them is returned; paging, sorting, aggregations
// and highlighting belong to the shown page and are left out.
const KEPT_MEMBERS = ['query', 'post_filter', 'min_score', '_source', 'stored_fields', 'docvalue_fields', 'fields', 'runtime_mappings'];
const KEPT_PARAMS = ['q', 'df', 'default_operator', 'analyzer', 'analyze_wildcard', 'lenient', '_source', '_source_includes', '_source_excludes'];
const MAX_BODY_CHARS = 4 * 1024 * 1024;

/** A page's search body: the kept members as sent, then the reader's own members. */
export function searchBodyText(query: Record<string, string>, own: Record<string, unknown>): string {
  const members = Object.entries(query).map(([key, text]) => `${JSON.stringify(key)}:${text}`);
  for (const [key, value] of Object.entries(own)) if (value !== undefined) members.push(`${JSON.stringify(key)}:${JSON.stringify(value)}`);
  return `{${members.join(',')}}`;
}

/** The export of a sent search, or null when the request was not a search of one target. */
export function exportSearchOf(sent: SentSearch | null): ExportSearch | null {
  if (!sent) return null;
  const segments = pathSegments(sent.path);
  if (!segments || segments.length === 0 || segments.length > 2 || segments[segments.length - 1] !== '_search') return null;
  const index = segments.length === 2 ? segments[0] : '_all';
  if (index.startsWith('_') && index !== '_all') return null;

  const query: Record<string, string> = {};
  if (sent.body !== null && sent.body.trim() !== '') {
    if (sent.body.length > MAX_BODY_CHARS) return null;
    const body = jsonOutline(sent.body);
    if (body?.members == null) return null;
    for (const member of KEPT_MEMBERS) {
      const value = memberValue(body, member);
      // Line breaks stand only between tokens: the page body goes out on one line.
      if (value) query[member] = sent.body.slice(value.start, value.end).replace(/[\r\n]/g, ' ');
    }
  }

  const queryStart = sent.path.indexOf('?');
  const params: [string, string][] = [];
  if (queryStart !== -1) {
    const search = new URLSearchParams(sent.path.slice(queryStart + 1).split('#')[0]);
    for (const [name, value] of search) if (KEPT_PARAMS.includes(name)) params.push([name, value]);
  }
  return { index, params, query };
}
