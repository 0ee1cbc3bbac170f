// The impact of a DELETE typed into the direct query: which indexes its path names, and their
// documents and size, read with `_cat/indices` before the person is asked.
import { pathSegments } from '../platform/requestReads';
import type { HttpTransport } from '../platform/types';
import { errorMessageOf } from '../servers/clusterConnection';
import { joinHostPath } from '../servers/hostText';
import { deleteImpact, type DeleteImpact } from './deleteConfirmation';
import { parseCatIndices } from './indexRows';

export type DeleteImpactAnswer = { kind: 'impact'; impact: DeleteImpact } | { kind: 'none' } | { kind: 'failed'; detail: string };

/** The index expression a path starts with (`logs-*`, `a,b`, `_all`), or null when it names none. */
export function indexExpressionOfPath(path: string): string | null {
  const segments = pathSegments(path);
  if (!segments || segments.length === 0) return null;
  const first = segments[0];
  return first === '_all' || !first.startsWith('_') ? first : null;
}

/** The `_cat/indices` read of an expression's indexes, as DELETE would resolve them. */
export function impactPath(expression: string): string {
  const target = expression
    .split(',')
    .map((part) => encodeURIComponent(part.trim()).replace(/%2A/gi, '*'))
    .join(',');
  return `_cat/indices/${target}?format=json&bytes=b&h=index,docs.count,store.size&expand_wildcards=open,closed`;
}

/** Reads the impact; null when the path names no index. A failed read is an answer too. */
export async function readDeleteImpact(http: HttpTransport, host: string, path: string): Promise<DeleteImpactAnswer | null> {
  const expression = indexExpressionOfPath(path);
  if (expression === null) return null;
  try {
    const response = await http.request({ url: joinHostPath(host, impactPath(expression)), method: 'GET' });
    if (response.status === 404) return { kind: 'none' };
    if (!response.ok) return { kind: 'failed', detail: response.rawText.slice(0, 500) || `HTTP ${response.status}` };
    const rows = parseCatIndices(response.data);
    return rows.length === 0 ? { kind: 'none' } : { kind: 'impact', impact: deleteImpact(rows) };
  } catch (error) {
    return { kind: 'failed', detail: errorMessageOf(error) ?? String(error) };
  }
}
