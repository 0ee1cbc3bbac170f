// Putting history entries back into their views, and re-running after a change of cluster.
import { useConstructorStore } from '../constructor/useConstructorStore';
import { expandedUrl, readDirectRequest } from '../direct/directRequest';
import { buildSearchPath } from '../constructor/queryBuilders';
import type { ConstructorQuery } from '../constructor/queryModel';
import { isReadOnlyRequest } from '../direct/readOnlyRequest';
import { postOnlyReads } from '../platform/requestReads';
import { useDirectQueryStore } from '../direct/useDirectQueryStore';
import { getPlatformContext } from '../platform/platformContext';
import { useConnectionStore } from '../servers/useConnectionStore';
import { loadHistory, type HistoryEntry } from './queryHistory';
import { useRouteAccessStore } from './useRouteAccessStore';

/**
 * Whether the constructor's search of this form only reads. An index text such as "x/_doc" would
 * post to x/_doc/_search, which stores a document with the id "_search". A form without an index
 * counts as reading: its search sends nothing, and the constructor says what is missing.
 */
function searchOnlyReads(form: ConstructorQuery): boolean {
  const path = buildSearchPath(form);
  return path === null || postOnlyReads(path, () => null);
}

/**
 * A constructor entry runs again when its search only reads; a direct entry when the request it
 * puts back (read as the direct view reads it) only reads.
 */
export function shouldAutoRunHistoryEntry(entry: HistoryEntry): boolean {
  return entry.type === 'constructor' ? searchOnlyReads(entry) : isReadOnlyRequest(readDirectRequest(entry));
}

/** Puts the entry back into its view, opens the view and runs it where that is allowed. */
export async function applyHistoryEntry(entry: HistoryEntry): Promise<void> {
  const routes = useRouteAccessStore();
  if (entry.type === 'constructor') {
    const constructor = useConstructorStore();
    constructor.restoreFromHistory(entry);
    await routes.navigate('constructor');
    // Judged on what is on screen now, which is what would be sent.
    if (searchOnlyReads(constructor.getQuery())) await constructor.search();
    return;
  }
  const direct = useDirectQueryStore();
  direct.restoreFromHistory(entry);
  await routes.navigate('direct');
  // Judged again on what is on screen now, which is what would be sent.
  await direct.execIfReadOnly();
}

export async function restoreLastHistoryQuery(): Promise<void> {
  const connection = useConnectionStore();
  if (connection.status !== 'connected' || !connection.host.trim()) return;
  const [newest] = await loadHistory(getPlatformContext().storage, connection.host);
  if (newest) await applyHistoryEntry(newest);
}

export async function rerunCurrentFormQuery(): Promise<void> {
  const constructor = useConstructorStore();
  const direct = useDirectQueryStore();
  constructor.clearResults();
  direct.clearResults();
  const route = useRouteAccessStore().currentRouteName();
  if (route === 'constructor') {
    const q = constructor.getQuery();
    if ((q.index.trim() !== '' || q.parts.length > 0) && constructor.indexSelected && searchOnlyReads(q)) await constructor.search();
  } else if (route === 'direct') {
    const q = direct.getQuery();
    if (expandedUrl(q) !== '') await direct.execIfReadOnly();
  }
}

function formsAreEmpty(): boolean {
  const c = useConstructorStore().getQuery();
  const d = useDirectQueryStore().getQuery();
  return c.index.trim() === '' && c.parts.length === 0 && d.direct_url.trim() === '' && d.direct_query.trim() === '';
}

/**
 * Called after a successful connect to a host other than the previously connected one, with
 * that previous host (null on the first connect). Never throws: the connection succeeded
 * whatever happens to the re-run, whose failures the views report.
 */
export async function onHostConnected(previousHost: string | null): Promise<void> {
  try {
    if (previousHost === null) {
      if (formsAreEmpty()) await restoreLastHistoryQuery();
    } else {
      await rerunCurrentFormQuery();
    }
  } catch (error) {
    console.warn('[history] re-run after connecting failed', error);
  }
}
