import { describe, expect, it } from 'vitest';
import { RequestCancelledError } from '../platform/httpFailures';
import { createMemoryHttp, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { ReadOnlyHostError } from '../servers/readOnlyHosts';
import type { DocumentFailure } from './importReply';
import { MAX_RETRIES } from './importReply';
import { UnsafeResendError, runImport, type ImportEnd, type ImportProgress } from './importRun';
import { parsedSlices, type ImportFormat } from './importSource';

const HOST = 'http://127.0.0.1:9200';
type Bulk = (req: HttpRequest, call: number) => HttpResponse | Error;

const ok = (count: number) => jsonResponse(200, { errors: false, items: Array.from({ length: count }, () => ({ index: { status: 201 } })) });

async function* pieces(text: string, size: number) {
  const bytes = new TextEncoder().encode(text);
  for (let at = 0; at < text.length; at += size) yield { text: text.slice(at, at + size), bytesRead: Math.min(bytes.length, Math.round(((at + size) / text.length) * bytes.length)) };
}

function bulkCount(req: HttpRequest): number {
  return (req.body ?? '').split('\n').length >>> 1;
}

async function run(text: string, options: { bulk?: Bulk; exists?: boolean; format?: ImportFormat; maxDocuments?: number; controller?: AbortController; readOnly?: boolean } = {}) {
  let bulkCalls = 0;
  const http = createMemoryHttp(async (req) => {
    const path = req.url.slice(HOST.length + 1);
    if (req.method === 'HEAD') return jsonResponse(options.exists ? 200 : 404, null);
    if (req.method === 'PUT') return jsonResponse(200, { acknowledged: true });
    const answer = (options.bulk ?? ((r) => ok(bulkCount(r))))(req, bulkCalls++);
    if (answer instanceof Error) throw answer;
    expect(path.startsWith('imp-1/_bulk?')).toBe(true);
    return answer;
  });
  const transport = options.readOnly
    ? {
        request: (req: HttpRequest) => (req.method === 'HEAD' || req.method === 'GET' ? http.request(req) : Promise.reject(new ReadOnlyHostError('read-only'))),
      }
    : http;
  const waits: number[] = [];
  const failures: DocumentFailure[] = [];
  const progress: ImportProgress[] = [];
  const controller = options.controller ?? new AbortController();
  const end: ImportEnd = await runImport({
    http: transport,
    host: HOST,
    index: 'imp-1',
    slices: parsedSlices(pieces(text, 7), options.format ?? 'ndjson'),
    signal: controller.signal,
    limits: { maxBytes: 1 << 20, maxDocuments: options.maxDocuments ?? 2 },
    sleep: async (ms) => {
      if (ms > 0) waits.push(ms);
    },
    onProgress: (next) => progress.push(next),
    onFailures: (list) => failures.push(...list),
  });
  const requests = http.requests.map((req) => `${req.method} ${req.url.slice(HOST.length + 1).split('?')[0]}`);
  const bodies = http.requests.filter((req) => req.method === 'POST').map((req) => req.body);
  return { end, requests, bodies, waits, failures, last: progress.at(-1)! };
}

const NDJSON = [
  '{"_index":"src","_id":"a","_source":{"n":12345678901234567890,"t":"x,\\"y\\"\\nz"}}',
  '',
  '{"plain":"source é"}',
  'broken {',
  '{"_id":"c","_source":{"k":1,"k":2}}',
].join('\n');

describe('runImport', () => {
  it('creates a missing index, sends bounded batches with the file text as written, and reports bad lines', async () => {
    const { end, requests, bodies, failures, last } = await run(NDJSON);
    expect(end).toEqual({ kind: 'done' });
    expect(requests).toEqual(['HEAD imp-1', 'PUT imp-1', 'POST imp-1/_bulk', 'POST imp-1/_bulk']);
    expect(bodies).toEqual([
      '{"index":{"_id":"a"}}\n{"n":12345678901234567890,"t":"x,\\"y\\"\\nz"}\n{"index":{}}\n{"plain":"source é"}\n',
      '{"index":{"_id":"c"}}\n{"k":1,"k":2}\n',
    ]);
    expect(failures).toEqual([{ line: 4, id: null, status: null, reason: '', problem: 'notJsonObject' }]);
    expect(last).toMatchObject({ documentsDone: 3, documentsFailed: 1, bytesDone: new TextEncoder().encode(NDJSON).length, retry: null });
  });

  it('writes into an index that exists without creating it', async () => {
    const { requests } = await run('{"a":1}', { exists: true });
    expect(requests).toEqual(['HEAD imp-1', 'POST imp-1/_bulk']);
  });

  it('reads CSV under its header, ids from the _id column', async () => {
    const { bodies } = await run('_id,name\r\n1,"a, ""b"""\r\n2,"two\nlines"\r\n', { format: 'csv' });
    expect(bodies).toEqual(['{"index":{"_id":"1"}}\n{"name":"a, \\"b\\""}\n{"index":{"_id":"2"}}\n{"name":"two\\nlines"}\n']);
  });

  it('lists the documents the cluster refused with their lines and ids', async () => {
    const { end, failures, last } = await run(NDJSON, {
      bulk: (req, call) =>
        call === 0
          ? jsonResponse(200, { errors: true, items: [{ index: { status: 400, error: { type: 'mapper_parsing_exception', reason: 'failed to parse field [n]', caused_by: { reason: 'too big' } } } }, { index: { status: 201 } }] })
          : jsonResponse(200, { errors: true, items: [] }),
    });
    expect(end.kind).toBe('done');
    expect(failures.filter((failure) => !failure.problem)).toEqual([
      { line: 1, id: '"a"', status: 400, reason: 'mapper_parsing_exception: failed to parse field [n] (too big)' },
      { line: 5, id: '"c"', status: null, reason: 'no answer for this document' },
    ]);
    expect(last).toMatchObject({ documentsDone: 1, documentsFailed: 3 });
  });

  it('waits longer each time the cluster answers 429, then sends the same body again', async () => {
    const { end, bodies, waits, last } = await run('{"a":1}\n{"a":2}', { bulk: (req, call) => (call < 3 ? jsonResponse(429, { error: 'busy' }) : ok(2)) });
    expect(end.kind).toBe('done');
    expect(new Set(bodies).size).toBe(1);
    expect(bodies).toHaveLength(4);
    expect(waits).toEqual([500, 1000, 2000]);
    expect(last.documentsDone).toBe(2);
  });

  it('sends again only the documents the cluster turned away for now', async () => {
    const { bodies, last } = await run('{"a":1}\n{"a":2}', {
      bulk: (req, call) => (call === 0 ? jsonResponse(200, { errors: true, items: [{ index: { status: 201 } }, { index: { status: 429, error: { type: 'es_rejected_execution_exception' } } }] }) : ok(bulkCount(req))),
    });
    expect(bodies).toEqual(['{"index":{}}\n{"a":1}\n{"index":{}}\n{"a":2}\n', '{"index":{}}\n{"a":2}\n']);
    expect(last).toMatchObject({ documentsDone: 2, documentsFailed: 0 });
  });

  it('retries a dropped connection of documents with ids a bounded number of times, then stops with its text', async () => {
    const named = '{"_id":"d1","_source":{"a":1}}';
    const recovered = await run(named, { bulk: (req, call) => (call < 2 ? new Error('Connection reset by peer') : ok(1)) });
    expect(recovered.end.kind).toBe('done');
    expect(recovered.waits).toEqual([500, 1000]);

    const lost = await run(named, { bulk: () => new Error('Connection reset by peer') });
    expect(lost.end).toMatchObject({ kind: 'failed', reason: 'Connection reset by peer' });
    expect(lost.bodies).toHaveLength(MAX_RETRIES + 1);
  });

  it('does not send again a dropped batch holding documents without ids, which could index them twice', async () => {
    const { end, bodies } = await run('{"_id":"d1","_source":{"a":1}}\n{"a":2}\n{"a":3}', { maxDocuments: 3, bulk: () => new Error('Connection reset by peer') });
    expect(end.kind).toBe('failed');
    expect(end.kind === 'failed' && end.cause).toBeInstanceOf(UnsafeResendError);
    expect(end.kind === 'failed' && (end.cause as UnsafeResendError).firstLine).toBe(2);
    expect(bodies).toHaveLength(1);
  });

  it('gives up on a batch still refused with 429 after the retries and goes on with the next', async () => {
    const { end, failures, last } = await run('{"a":1}\n{"a":2}\n{"a":3}', { bulk: (req, call) => (call <= MAX_RETRIES ? jsonResponse(429, { error: { type: 'busy', reason: 'queue full' } }) : ok(bulkCount(req))) });
    expect(end.kind).toBe('done');
    expect(failures.map((failure) => [failure.line, failure.status, failure.reason])).toEqual([
      [1, 429, 'busy: queue full'],
      [2, 429, 'busy: queue full'],
    ]);
    expect(last.documentsDone).toBe(1);
  });

  it('stops on a read-only host before anything is written', async () => {
    const { end, requests } = await run('{"a":1}', { readOnly: true });
    expect(end).toMatchObject({ kind: 'failed', reason: 'read-only' });
    expect(requests).toEqual(['HEAD imp-1']);
  });

  it('ends as cancelled when the signal fires between batches', async () => {
    const controller = new AbortController();
    const { end, bodies } = await run('{"a":1}\n{"a":2}\n{"a":3}\n{"a":4}\n{"a":5}', {
      controller,
      bulk: (req) => {
        controller.abort();
        return ok(bulkCount(req));
      },
    });
    expect(end).toEqual({ kind: 'cancelled' });
    expect(bodies).toHaveLength(1);
  });

  it('ends as cancelled when the request in flight is cancelled', async () => {
    const controller = new AbortController();
    const { end } = await run('{"a":1}', {
      controller,
      bulk: () => {
        controller.abort();
        return new RequestCancelledError('Request cancelled');
      },
    });
    expect(end).toEqual({ kind: 'cancelled' });
  });
});
