// Reads every hit of a search page by page: a point in time with search_after where the cluster
// offers both and sorts by shard and document (Elasticsearch), else a scroll. One request at a time.
import type { HttpResponse } from '../platform/types';
import { searchBodyText, type ExportSearch } from './exportSearch';
import { replyPlaces, valueAt, type ReplyPlaces } from './replyHits';

/**
 * Sends one request to the connected cluster; `path` starts with "/"; a string body is sent as it
 * is. With `replyAs` 'bytes' a successful reply may come as bytes (HttpRequest.replyAs).
 */
export type ClusterSend = (method: string, path: string, body: unknown, signal?: AbortSignal, replyAs?: 'bytes') => Promise<HttpResponse>;

export interface ExportReaderOptions {
  pageSize: number;
  /** How long the cluster keeps the context between two pages. */
  keepAlive: string;
  /** OpenSearch names its point-in-time endpoints differently. */
  openSearch: boolean;
}

/** One page of hits: the reply's own bytes and where its parts sit in them. */
export interface ExportPage {
  bytes: Uint8Array;
  places: ReplyPlaces;
}

export interface ExportReader {
  /** The next page; null once every hit was read. Fails when the cluster fails a page. */
  next(signal?: AbortSignal): Promise<ExportPage | null>;
  /** The number of matching documents, known after the first page. */
  readonly total: number | null;
  readonly mode: 'pit' | 'scroll' | null;
  /** Releases the point in time or scroll on the cluster; never fails. */
  close(): Promise<void>;
}

export const DEFAULT_READER_OPTIONS: ExportReaderOptions = { pageSize: 1000, keepAlive: '2m', openSearch: false };

const MAX_REASON_CHARS = 500;

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value.slice(0, MAX_REASON_CHARS) : null;
}

/** The cluster's own words for a failed request: its error's reason, else the reply text. */
export function clusterReason(response: HttpResponse): string {
  const data = response.data;
  if (isRecord(data)) {
    const error = data.error;
    if (isRecord(error)) {
      const causes = Array.isArray(error.root_cause) ? error.root_cause : [];
      const first = isRecord(causes[0]) ? causes[0] : null;
      const reason = text(first?.reason) ?? text(error.reason) ?? text(error.type);
      if (reason) return `HTTP ${response.status}: ${reason}`;
    }
    const plain = text(error);
    if (plain) return `HTTP ${response.status}: ${plain}`;
  }
  return `HTTP ${response.status}` + (response.rawText.trim() ? `: ${response.rawText.trim().slice(0, MAX_REASON_CHARS)}` : '');
}

/** A reply that lost some of its shards (a dropped context answers so) counts as failed. */
function shardFailure(shards: unknown): string | null {
  if (!isRecord(shards) || typeof shards.failed !== 'number' || shards.failed <= 0) return null;
  const failures = Array.isArray(shards.failures) ? shards.failures : [];
  const first = isRecord(failures[0]) ? failures[0] : null;
  const reason = first && isRecord(first.reason) ? (text(first.reason.reason) ?? text(first.reason.type)) : null;
  return `${shards.failed} shard(s) failed` + (reason ? `: ${reason}` : '');
}

function totalOf(total: unknown): number | null {
  // A lower bound ("gte") says nothing about the end.
  if (isRecord(total) && total.relation !== undefined && total.relation !== 'eq') return null;
  const value = isRecord(total) ? total.value : total;
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : null;
}

/** The reply's bytes (encoded again where the transport gave text) and where its parts sit. */
function pageOf(response: HttpResponse): ExportPage {
  const bytes = response.bytes ?? new TextEncoder().encode(response.rawText);
  const places = replyPlaces(bytes);
  if (!places) throw new Error('The cluster answered without a list of hits');
  const failed = places.shards ? shardFailure(valueAt(bytes, places.shards)) : null;
  if (failed) throw new Error(failed);
  return { bytes, places };
}

/** A context id of the reply, when it holds a non-empty one. */
function idAt(page: ExportPage, place: ReplyPlaces['pitId']): string | null {
  const id = place ? valueAt(page.bytes, place) : null;
  return typeof id === 'string' && id !== '' ? id : null;
}

function withParams(path: string, params: [string, string][]): string {
  if (params.length === 0) return path;
  return `${path}${path.includes('?') ? '&' : '?'}${new URLSearchParams(params).toString()}`;
}

const encodedIndex = (index: string) => index.split(',').map(encodeURIComponent).join(',');

// The clusters that lack the shard-and-document sort of a point in time refuse it with these words.
const NO_SHARD_DOC_SORT = /_shard_doc/;

export function createExportReader(send: ClusterSend, search: ExportSearch, options: ExportReaderOptions): ExportReader {
  let mode: 'pit' | 'scroll' | null = null;
  let contextId: string | null = null;
  let searchAfter: unknown[] | null = null;
  let total: number | null = null;
  let delivered = 0;
  let finished = false;
  let closed = false;
  const index = encodedIndex(search.index);

  async function openPointInTime(signal?: AbortSignal): Promise<boolean> {
    const path = options.openSearch
      ? `/${index}/_search/point_in_time?keep_alive=${options.keepAlive}`
      : `/${index}/_pit?keep_alive=${options.keepAlive}`;
    const response = await send('POST', path, undefined, signal);
    // Clusters without points in time answer that no handler exists (400, 404 or 405).
    if (!response.ok && [400, 404, 405].includes(response.status)) return false;
    if (!response.ok) throw new Error(clusterReason(response));
    const data = response.data;
    const id = isRecord(data) ? (options.openSearch ? data.pit_id : data.id) : null;
    if (typeof id !== 'string' || id === '') throw new Error('The cluster opened a point in time without an id');
    contextId = id;
    mode = 'pit';
    return true;
  }

  async function pitPage(signal?: AbortSignal): Promise<HttpResponse> {
    const body = searchBodyText(search.query, {
      size: options.pageSize,
      pit: { id: contextId, keep_alive: options.keepAlive },
      sort: [{ _shard_doc: 'asc' }],
      track_total_hits: searchAfter === null,
      search_after: searchAfter ?? undefined,
    });
    return send('POST', withParams('/_search', search.params), body, signal, 'bytes');
  }

  async function scrollPage(signal?: AbortSignal): Promise<HttpResponse> {
    if (contextId === null) {
      const body = searchBodyText(search.query, { size: options.pageSize, sort: ['_doc'], track_total_hits: true });
      return send('POST', withParams(`/${index}/_search?scroll=${options.keepAlive}`, search.params), body, signal, 'bytes');
    }
    return send('POST', '/_search/scroll', { scroll: options.keepAlive, scroll_id: contextId }, signal, 'bytes');
  }

  async function release(): Promise<void> {
    const id = contextId;
    contextId = null;
    if (id === null) return;
    try {
      if (mode === 'scroll') await send('DELETE', '/_search/scroll', { scroll_id: [id] });
      else if (options.openSearch) await send('DELETE', '/_search/point_in_time', { pit_id: [id] });
      else await send('DELETE', '/_pit', { id });
    } catch (error) {
      // The context ends on its own when its keep-alive runs out.
      console.warn('[export] closing the search context failed', error);
    }
  }

  async function firstPage(signal?: AbortSignal): Promise<HttpResponse> {
    // OpenSearch's point in time paged by shard and document answered short pages mid-way and,
    // now and then, ended with documents missing (3.x, two shards); its scroll reads every one.
    if (!options.openSearch && (await openPointInTime(signal))) {
      const response = await pitPage(signal);
      if (response.ok || response.status !== 400 || !NO_SHARD_DOC_SORT.test(response.rawText)) return response;
      await release();
    }
    mode = 'scroll';
    contextId = null;
    return scrollPage(signal);
  }

  return {
    get total() {
      return total;
    },
    get mode() {
      return mode;
    },
    async next(signal) {
      if (closed) throw new Error('The export was closed');
      if (finished) return null;
      const response = mode === null ? await firstPage(signal) : mode === 'pit' ? await pitPage(signal) : await scrollPage(signal);
      if (!response.ok) throw new Error(clusterReason(response));
      const page = pageOf(response);
      const { hits } = page.places;
      if (total === null && page.places.total) total = totalOf(valueAt(page.bytes, page.places.total));
      if (mode === 'pit') {
        contextId = idAt(page, page.places.pitId) ?? contextId;
        const last = hits[hits.length - 1];
        if (hits.length > 0) {
          const sort = last?.sort ? valueAt(page.bytes, last.sort) : null;
          if (!Array.isArray(sort)) throw new Error('The cluster answered a hit without its sort values');
          searchAfter = sort;
        }
      } else {
        contextId = idAt(page, page.places.scrollId) ?? contextId;
      }
      // Only an empty page ends the reading: a cluster may answer a short page before the end.
      if (hits.length === 0) {
        finished = true;
        if (total !== null && delivered !== total) {
          throw new Error(`The cluster gave ${delivered} of the ${total} matching documents`);
        }
        return null;
      }
      delivered += hits.length;
      return page;
    },
    async close() {
      if (closed) return;
      closed = true;
      await release();
    },
  };
}
