// A cluster in memory that answers the point-in-time, search_after and scroll requests of an
// export the way the real products do, for unit tests of the reader and the export loop.
import { jsonResponse } from '../platform/memoryPlatform';
import type { HttpResponse } from '../platform/types';
import type { ClusterSend } from './exportReader';

export interface FakeClusterOptions {
  docs: number;
  /** 'elasticsearch': _pit and _shard_doc; 'opensearch2': point_in_time without _shard_doc; 'scrollOnly': no point in time. */
  kind: 'elasticsearch' | 'opensearch2' | 'scrollOnly';
  /** Answer the n-th page request (1-based) as a dropped context. */
  dropContextAtPage?: number;
  /** How a dropped context answers: 404 (all shards gone) or 200 with a failed shard. */
  dropAs?: 'missing' | 'shardFailure';
}

export function fakeCluster(options: FakeClusterOptions) {
  const docs = Array.from({ length: options.docs }, (_, i) => ({
    _index: 'export-fake',
    _id: `d${i}`,
    _source: { n: i, text: `line "${i}",\nnext` },
  }));
  const log: string[] = [];
  const open = new Set<string>();
  let contexts = 0;
  let pages = 0;
  let scrollAt = 0;
  let scrollSize = 0;

  const page = (from: number, size: number, extra: Record<string, unknown>, withTotal: boolean): HttpResponse => {
    const hits = docs.slice(from, from + size).map((doc, k) => ({ ...doc, _score: null, sort: [from + k] }));
    return jsonResponse(200, {
      ...extra,
      _shards: { total: 1, successful: 1, failed: 0 },
      hits: { total: withTotal ? { value: docs.length, relation: 'eq' } : undefined, hits },
    });
  };

  const send: ClusterSend = async (method, path, body) => {
    log.push(`${method} ${path}`);
    const b = (typeof body === 'string' ? JSON.parse(body) : (body ?? {})) as Record<string, unknown>;
    const pit = options.kind === 'opensearch2' ? '/_search/point_in_time' : '/_pit';
    if (method === 'POST' && path.startsWith('/export-fake' + pit)) {
      if (options.kind === 'scrollOnly') return jsonResponse(404, { error: 'no handler found for uri' });
      const id = `pit-${++contexts}`;
      open.add(id);
      return jsonResponse(200, options.kind === 'opensearch2' ? { pit_id: id } : { id });
    }
    if (method === 'DELETE') {
      const ids = [b.id, b.pit_id, b.scroll_id].flat().filter((x): x is string => typeof x === 'string');
      for (const id of ids) open.delete(id);
      return jsonResponse(200, { succeeded: true });
    }
    const isPage = path.startsWith('/_search') || path.startsWith('/export-fake/_search?scroll');
    if (method === 'POST' && isPage) {
      pages++;
      if (options.dropContextAtPage === pages) {
        if (options.dropAs === 'shardFailure') {
          return jsonResponse(200, {
            _shards: { total: 1, successful: 0, failed: 1, failures: [{ reason: { type: 'search_context_missing_exception', reason: 'No search context found for id [7]' } }] },
            hits: { hits: [] },
          });
        }
        return jsonResponse(404, { error: { root_cause: [{ type: 'search_context_missing_exception', reason: 'No search context found for id [7]' }] }, status: 404 });
      }
    }
    if (method === 'POST' && path.startsWith('/_search/scroll')) {
      const id = String(b.scroll_id);
      if (!open.has(id)) return jsonResponse(404, { error: { reason: 'scroll gone' } });
      const from = scrollAt;
      scrollAt += scrollSize;
      return page(from, scrollSize, { _scroll_id: id }, false);
    }
    if (method === 'POST' && path.startsWith('/export-fake/_search?scroll')) {
      const id = `scroll-${++contexts}`;
      open.add(id);
      scrollSize = Number(b.size);
      scrollAt = scrollSize;
      return page(0, scrollSize, { _scroll_id: id }, true);
    }
    if (method === 'POST' && path.startsWith('/_search')) {
      const pitId = String((b.pit as Record<string, unknown>).id);
      if (!open.has(pitId)) return jsonResponse(404, { error: { reason: 'pit gone' } });
      const sort = JSON.stringify(b.sort);
      if (options.kind === 'opensearch2' && sort.includes('_shard_doc')) {
        return jsonResponse(400, { error: { root_cause: [{ reason: 'No mapping found for [_shard_doc] in order to sort on' }] }, status: 400 });
      }
      const after = Array.isArray(b.search_after) ? Number(b.search_after[0]) + 1 : 0;
      // Elasticsearch hands out a new id with each page; the next page must use it.
      open.delete(pitId);
      const next = `${pitId}.`;
      open.add(next);
      return page(after, Number(b.size), { pit_id: next }, b.track_total_hits === true);
    }
    return jsonResponse(400, { error: `unexpected ${method} ${path}` });
  };

  return { send, docs, log, open };
}
