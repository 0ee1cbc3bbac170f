import { describe, expect, it } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import { useConnectionStore } from '../servers/useConnectionStore';
import { setupStoreTest } from '../test/mountWithApp';
import { SHOWN_FAILURES, useImportStore, type ImportFile } from './useImportStore';

const HOST = 'http://127.0.0.1:9200';

function fileOf(text: string, name = 'docs.ndjson'): ImportFile {
  const bytes = new TextEncoder().encode(text);
  return {
    name,
    size: bytes.length,
    stream: () =>
      new ReadableStream<Uint8Array>({
        start(controller) {
          // Cut inside a two-byte character, as a stream may.
          controller.enqueue(bytes.subarray(0, 3));
          controller.enqueue(bytes.subarray(3));
          controller.close();
        },
      }),
  };
}

function setup(readOnly = false) {
  const http = createMemoryHttp(async (req) => {
    if (req.method === 'HEAD') return jsonResponse(200, null);
    const count = (req.body ?? '').split('\n').length >>> 1;
    return jsonResponse(200, { errors: true, items: Array.from({ length: count }, () => ({ index: { status: 400, error: { type: 'mapper_parsing_exception', reason: 'no' } } })) });
  });
  setupStoreTest(createMemoryPlatformContext({ http }));
  const connection = useConnectionStore();
  connection.host = HOST;
  connection.status = 'connected';
  if (readOnly) connection.setReadOnlyHosts([HOST]);
  return { http, store: useImportStore() };
}

describe('the import store', () => {
  it('refuses on a read-only host with the read-only message, sending nothing', async () => {
    const { http, store } = setup(true);
    expect(store.refusal()).toMatch(/read-only/);
    expect(await store.start(fileOf('{"a":1}'), 'imp', 'ndjson')).toBe(false);
    expect(store.phase).toBe('failed');
    expect(store.failureText).toBe(store.refusal());
    expect(http.requests).toEqual([]);
  });

  it('does not start for a name that is not an index name', async () => {
    const { http, store } = setup();
    for (const name of ['', 'Upper', '_all', 'a*', 'a,b', 'with space']) expect(await store.start(fileOf('{"a":1}'), name, 'ndjson')).toBe(false);
    expect(http.requests).toEqual([]);
  });

  it('keeps the first refused documents and counts all of them', async () => {
    const { store } = setup();
    const lines = Array.from({ length: SHOWN_FAILURES + 30 }, (_, at) => `{"é":${at}}`).join('\n');
    expect(await store.start(fileOf(lines), 'imp', 'ndjson')).toBe(true);
    expect(store.phase).toBe('done');
    expect(store.failures).toHaveLength(SHOWN_FAILURES);
    expect(store.failures[0]).toMatchObject({ line: 1, reason: 'mapper_parsing_exception: no' });
    expect(store.progress).toMatchObject({ documentsDone: 0, documentsFailed: SHOWN_FAILURES + 30 });
  });

  it('says what is wrong with a CSV file in words of its own', async () => {
    const { store } = setup();
    await store.start(fileOf('a,b\n1,"never closed\n', 'x.csv'), 'imp', 'csv');
    expect(store.phase).toBe('failed');
    expect(store.failureText).toBe('A quote opened on line 2 is never closed.');
  });
});
