// The index filter of the node cards and the hint list under it.
import type { ClusterNode, NodeIndex } from './clusterLayout';
import { compareText } from './jsonShape';

export const INDEX_HINT_LIMIT = 50;

/** The indexes whose name contains the trimmed filter (letter case counts); all when it is empty. */
export function filterIndexesByName(indexes: readonly NodeIndex[], filter: string | null | undefined): NodeIndex[] {
  const text = (filter ?? '').trim();
  return text === '' ? [...indexes] : indexes.filter((index) => index.name.includes(text));
}

/** A node passes when at least one of its indexes passes; a node without indexes never does. */
export function nodePassesIndexFilter(node: ClusterNode, filter: string | null | undefined): boolean {
  const text = (filter ?? '').trim();
  return node.indexes.some((index) => index.name.includes(text));
}

/** Every index name known from the catalog, the metadata and the layout, once each, sorted. */
export function collectIndexNames(
  nodes: readonly ClusterNode[],
  indexesMetadata: Record<string, unknown>,
  catalogNames: readonly string[],
): string[] {
  const names = new Set<string>(catalogNames);
  for (const name of Object.keys(indexesMetadata)) names.add(name);
  for (const node of nodes) for (const index of node.indexes) names.add(index.name);
  return [...names].sort(compareText);
}

/** The names or paths containing the trimmed text in any letter case (all when empty), at most `limit`. */
export function filterHints(items: readonly string[], text: string | null | undefined, limit: number): string[] {
  const needle = (text ?? '').trim().toLowerCase();
  const out: string[] = [];
  for (const item of items) {
    if (out.length >= limit) break;
    if (needle === '' || item.toLowerCase().includes(needle)) out.push(item);
  }
  return out;
}

export function filterIndexNameHints(names: readonly string[], text: string | null | undefined): string[] {
  return filterHints(names, text, INDEX_HINT_LIMIT);
}
