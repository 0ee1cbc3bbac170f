// Completion in the request path: the endpoints of the connected product and major version (a
// table of ours, endpoints.json), the catalog's index and alias names where a path takes an index,
// the query parameters of the endpoint written so far, and variable tokens.
import type { Completion, CompletionContext, CompletionResult, CompletionSource } from '@codemirror/autocomplete';
import table from './endpoints.json';

export type ClusterProductName = 'elasticsearch' | 'opensearch';

export interface Endpoint {
  methods: string[];
  path: string;
  params: string[];
  in: string;
}

export interface UrlCompletionData {
  product: ClusterProductName | null;
  major: number | null;
  /** Index, alias and data stream names of the catalog. */
  names: readonly string[];
  variables: readonly string[];
}

/** The most names of the catalog offered at once; the typed start narrows them first. */
export const MAX_NAME_OPTIONS = 200;

const ENDPOINTS = table.endpoints as Endpoint[];
const PRODUCTS = table.products as Record<string, Partial<Record<ClusterProductName, number[]>>>;

/** The endpoints that exist on this product and major version; all of them when it is unknown. */
export function endpointsFor(product: ClusterProductName | null, major: number | null): Endpoint[] {
  if (product === null) return ENDPOINTS;
  return ENDPOINTS.filter((endpoint) => {
    const majors = PRODUCTS[endpoint.in]?.[product];
    return majors !== undefined && (major === null || majors.includes(major));
  });
}

const isPlaceholder = (segment: string) => segment.startsWith('{');

/** Whether a written path segment can stand where the pattern has this segment. */
function segmentFits(pattern: string, written: string): boolean {
  if (!isPlaceholder(pattern)) return pattern === written;
  // Names of indexes never start with "_"; a token stands for whatever its variable holds.
  return written !== '' && (!written.startsWith('_') || /^<[^\s<>]+>$/.test(written));
}

function patternSegments(endpoint: Endpoint): string[] {
  return endpoint.path === '' ? [] : endpoint.path.split('/');
}

function startsWithPrefix(candidates: readonly string[], prefix: string, limit: number): string[] {
  const picked: string[] = [];
  for (const name of candidates) {
    if (name.startsWith(prefix) && name !== prefix) {
      picked.push(name);
      if (picked.length >= limit) break;
    }
  }
  return picked;
}

/** The options at the caret of a path text, and where the word they replace starts. */
export function urlOptions(text: string, caret: number, data: UrlCompletionData): { from: number; options: Completion[] } | null {
  const before = text.slice(0, caret);
  const endpoints = endpointsFor(data.product, data.major);

  const openToken = /<([^\s<>]*)$/.exec(before);
  if (openToken) {
    const options = data.variables.filter((v) => v.startsWith(openToken[1])).map((v) => ({ label: `<${v}>`, type: 'variable' }));
    return options.length > 0 ? { from: caret - openToken[0].length, options } : null;
  }

  const query = before.indexOf('?');
  if (query !== -1) {
    const parameter = /[?&]([^&=]*)$/.exec(before);
    if (!parameter) return null;
    const written = before.slice(0, query).replace(/^\/+/, '').split('/');
    const params = new Set<string>();
    for (const endpoint of endpoints) {
      const pattern = patternSegments(endpoint);
      const fits = pattern.length === 0 ? written.join('') === '' : pattern.length === written.length && pattern.every((p, i) => segmentFits(p, written[i]));
      if (fits) {
        for (const p of endpoint.params) params.add(p);
      }
    }
    if (params.size === 0) return null;
    for (const p of table.commonParams) params.add(p);
    const options = startsWithPrefix([...params], parameter[1], MAX_NAME_OPTIONS).map((label) => ({ label, type: 'property' }));
    return options.length > 0 ? { from: caret - parameter[1].length, options } : null;
  }

  const segments = before.replace(/^\/+/, '').split('/');
  const current = segments.pop() ?? '';
  const literals = new Map<string, string>();
  let takesName = false;
  for (const endpoint of endpoints) {
    const pattern = patternSegments(endpoint);
    if (pattern.length <= segments.length || !segments.every((s, i) => segmentFits(pattern[i], s))) continue;
    const next = pattern[segments.length];
    if (isPlaceholder(next)) takesName ||= next === '{index}' || next === '{alias}' || next === '{name}';
    else if (!literals.has(next)) literals.set(next, `${endpoint.methods.join(' ')} ${endpoint.path}`);
  }
  const options: Completion[] = [];
  for (const [label, detail] of literals) if (label.startsWith(current) && label !== current) options.push({ label, detail, type: 'keyword' });
  if (takesName) {
    for (const label of startsWithPrefix(data.names, current, MAX_NAME_OPTIONS)) options.push({ label, type: 'variable', boost: -1 });
    for (const v of data.variables) if (`<${v}>`.startsWith(current) && `<${v}>` !== current) options.push({ label: `<${v}>`, type: 'variable' });
  }
  return options.length > 0 ? { from: caret - current.length, options } : null;
}

export function urlCompletionSource(data: () => UrlCompletionData): CompletionSource {
  return (context: CompletionContext): CompletionResult | null => {
    const found = urlOptions(context.state.doc.toString(), context.pos, data());
    if (!found) return null;
    // A full list is narrowed by the editor as typing goes on; a capped one is asked for again.
    const capped = found.options.length >= MAX_NAME_OPTIONS;
    return { from: found.from, options: found.options, validFor: capped ? undefined : /^[^/?&=<>\s]*$/ };
  };
}
