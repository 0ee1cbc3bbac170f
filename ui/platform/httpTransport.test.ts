import { describe, expect, it } from 'vitest';
import type { FetchRequest, HostBridge } from './hostBridge';
import { ReplyTooLargeError, RequestCancelledError } from './httpFailures';
import { createBridgeHttpTransport } from './httpTransport';

/** A step that stays unanswered until the request is cancelled, as with a silent server. */
const HANG = Symbol('hang');
type Step = Uint8Array | Error | typeof HANG;

interface FakeOptions {
  status?: number;
  chunks?: Step[];
  fetchError?: unknown;
  sendError?: unknown;
  sendHangs?: boolean;
  headers?: Array<[string, string]>;
}

const bytes = (...values: number[]) => Uint8Array.from(values);
const utf8 = (text: string) => new TextEncoder().encode(text);
const dataChunk = (data: Uint8Array) => Uint8Array.from([...data, 0]);
const END = bytes(1);

/** A host whose HTTP operations answer from a script and record what the page did. */
function fakeBridge(options: FakeOptions) {
  const calls: string[] = [];
  const fetched: FetchRequest[] = [];
  const chunks = [...(options.chunks ?? [END])];
  const hanging: Array<(error: Error) => void> = [];
  const hang = () => new Promise<never>((_resolve, reject) => hanging.push(reject));
  const bridge = {
    async httpFetch(config: FetchRequest) {
      calls.push('fetch');
      fetched.push(config);
      if (options.fetchError !== undefined) throw options.fetchError;
      return 7;
    },
    async httpSend(rid: number) {
      calls.push(`send ${rid}`);
      if (options.sendError !== undefined) throw options.sendError;
      if (options.sendHangs) return hang();
      return { status: options.status ?? 200, statusText: '', url: '', headers: options.headers ?? [], rid: 9 };
    },
    async httpReadBody(rid: number) {
      calls.push(`read ${rid}`);
      const next = chunks.shift();
      if (next === undefined) throw new Error('read past the end');
      if (next instanceof Error) throw next;
      if (next === HANG) return hang();
      return next;
    },
    async httpCancelBody(rid: number) {
      calls.push(`cancel ${rid}`);
    },
    async httpCancelRequest(rid: number) {
      calls.push(`cancel request ${rid}`);
      for (const reject of hanging.splice(0)) reject(new Error('httpSend: the request was cancelled'));
    },
  } as unknown as HostBridge;
  return { bridge, calls, fetched };
}

describe('HTTP transport', () => {
  it('sends GET with no body when method and body are absent, headers as pairs', async () => {
    const { bridge, fetched } = fakeBridge({ chunks: [dataChunk(utf8('{"a":1}')), END] });
    const res = await createBridgeHttpTransport(bridge).request({ url: 'http://h/x', headers: { A: '1', b: 'two' } });
    expect(fetched[0]).toEqual({ method: 'GET', url: 'http://h/x', headers: [['A', '1'], ['b', 'two']], data: null });
    expect(res).toEqual({ ok: true, status: 200, data: { a: 1 }, rawText: '{"a":1}' });
  });

  it.each([
    ['empty body', '', null],
    ['non-ASCII body', '{"q":"größe ✓"}', utf8('{"q":"größe ✓"}')],
  ])('encodes the request body as UTF-8 (%s)', async (_name, body, expected) => {
    const { bridge, fetched } = fakeBridge({});
    await createBridgeHttpTransport(bridge).request({ url: 'http://h/', method: 'POST', body });
    expect(fetched[0].method).toBe('POST');
    expect(fetched[0].data).toEqual(expected);
  });

  it.each([
    ['plain word', 200, [dataChunk(utf8('pong')), END], 'pong', 'pong', true],
    ['empty 200', 200, [END], null, '', true],
    ['404 error object', 404, [dataChunk(utf8('{"error":"nope"}')), END], { error: 'nope' }, '{"error":"nope"}', false],
    ['500 text', 500, [dataChunk(utf8('boom')), END], 'boom', 'boom', false],
    ['BOM dropped', 200, [dataChunk(bytes(0xef, 0xbb, 0xbf, 0x5b, 0x5d)), END], [], '[]', true],
    ['malformed bytes', 200, [dataChunk(bytes(0x61, 0xff, 0x62)), END], 'a\ufffdb', 'a\ufffdb', true],
    // A character split across two chunks must be joined before decoding.
    ['split character', 200, [dataChunk(bytes(0x22, 0xc3)), dataChunk(bytes(0xa9, 0x22)), END], 'é', '"é"', true],
    ['empty data chunk', 200, [dataChunk(bytes()), dataChunk(utf8('7')), END], 7, '7', true],
  ])('decodes the answer: %s', async (_name, status, chunks, data, rawText, ok) => {
    const { bridge } = fakeBridge({ status, chunks });
    const res = await createBridgeHttpTransport(bridge).request({ url: 'http://h/' });
    expect(res).toEqual({ ok, status, data, rawText });
  });

  it.each([101, 103, 204, 205, 304])('never reads the body of status %i', async (status) => {
    const { bridge, calls } = fakeBridge({ status, chunks: [] });
    const res = await createBridgeHttpTransport(bridge).request({ url: 'http://h/' });
    expect(res).toEqual({ ok: status >= 200 && status < 300, status, data: null, rawText: '' });
    expect(calls.some((c) => c.startsWith('read'))).toBe(false);
  });

  it.each([
    ['fetch refused with a text', { fetchError: new Error('httpFetch: URL scheme is not allowed') }, 'URL scheme is not allowed'],
    ['send failed on an unknown host', { sendError: new Error("httpSend: Couldn't resolve host name: Could not resolve host: nohost.invalid") }, "Couldn't resolve host name: Could not resolve host: nohost.invalid"],
    ['send failed with a string', { sendError: 'connection refused' }, 'connection refused'],
    ['send failed without text', { sendError: new Error('') }, 'Request failed: DELETE http://h/i'],
    ['send failed with nothing', { sendError: null }, 'Request failed: DELETE http://h/i'],
  ])('rejects when no response arrives: %s', async (_name, options, message) => {
    const { bridge } = fakeBridge(options as FakeOptions);
    await expect(createBridgeHttpTransport(bridge).request({ url: 'http://h/i', method: 'DELETE' })).rejects.toThrow(
      new Error(message),
    );
  });

  it('never repeats the user name and password of the URL in its own failure text', async () => {
    const { bridge } = fakeBridge({ sendError: null } as FakeOptions);
    const request = createBridgeHttpTransport(bridge).request({ url: 'http://elastic:S3cret@h:9200/i', method: 'GET' });
    await expect(request).rejects.toThrow(new Error('Request failed: GET http://h:9200/i'));
  });

  it('cancels the body and rejects with the read failure text', async () => {
    const { bridge, calls } = fakeBridge({ chunks: [dataChunk(utf8('par')), new Error('connection reset')] });
    await expect(createBridgeHttpTransport(bridge).request({ url: 'http://h/' })).rejects.toThrow('connection reset');
    expect(calls).toEqual(['fetch', 'send 7', 'read 9', 'read 9', 'cancel 9']);
  });

  it('takes the bytes before a marker 1 as the last of the body and reads no further', async () => {
    const { bridge, calls } = fakeBridge({ chunks: [dataChunk(utf8('{"a":')), Uint8Array.from([...utf8('1}'), 1]), dataChunk(utf8('never'))] });
    const res = await createBridgeHttpTransport(bridge).request({ url: 'http://h/' });
    expect(res.rawText).toBe('{"a":1}');
    expect(res.data).toEqual({ a: 1 });
    expect(calls.filter((c) => c.startsWith('read'))).toHaveLength(2);
  });

  it.each([
    ['a reply in several chunks comes as one array of its bytes', 200, [dataChunk(utf8('{"é":')), Uint8Array.from([...utf8('1}'), 1])], { bytes: '{"é":1}', rawText: '', data: null }],
    ['a reply in one chunk with its end', 200, [Uint8Array.from([...utf8('[]'), 1])], { bytes: '[]', rawText: '', data: null }],
    ['a failed reply still comes as text', 404, [Uint8Array.from([...utf8('{"error":"x"}'), 1])], { bytes: undefined, rawText: '{"error":"x"}', data: { error: 'x' } }],
  ])('asked for bytes: %s', async (_name, status, chunks, expected) => {
    const { bridge } = fakeBridge({ status, chunks });
    const res = await createBridgeHttpTransport(bridge).request({ url: 'http://h/', replyAs: 'bytes' });
    expect({ bytes: res.bytes && new TextDecoder().decode(res.bytes), rawText: res.rawText, data: res.data }).toEqual(expected);
  });

  describe('cancelled by its signal', () => {
    const stages = [
      ['before it is sent', {}, (): AbortSignal => AbortSignal.abort(), []],
      ['while waiting for the head', { sendHangs: true }, undefined, ['fetch', 'send 7', 'cancel request 7']],
      ['while reading the body', { chunks: [dataChunk(utf8('{"a"')), HANG] }, undefined, ['fetch', 'send 7', 'read 9', 'read 9', 'cancel request 7']],
    ] as const;

    it.each(stages)('%s: cancels the host request and fails at once', async (_name, options, presetSignal, expectedCalls) => {
      const { bridge, calls } = fakeBridge(options as FakeOptions);
      const controller = new AbortController();
      const signal = presetSignal ? presetSignal() : controller.signal;
      const request = createBridgeHttpTransport(bridge).request({ url: 'http://u:pw@h/x', method: 'GET', signal });
      const outcome = expect(request).rejects.toThrow(new RequestCancelledError('Request cancelled: GET http://h/x'));
      await new Promise((resolve) => setTimeout(resolve, 0));
      controller.abort();
      await outcome;
      await expect(request).rejects.toBeInstanceOf(RequestCancelledError);
      expect(calls).toEqual(expectedCalls);
    });

    it('says the reason a caller gave, and an abort after the answer changes nothing', async () => {
      const { bridge } = fakeBridge({ sendHangs: true });
      const controller = new AbortController();
      const request = createBridgeHttpTransport(bridge).request({ url: 'http://h/', signal: controller.signal });
      controller.abort(new Error('No answer within 30 s'));
      await expect(request).rejects.toThrow(new RequestCancelledError('No answer within 30 s'));

      const answered = fakeBridge({ chunks: [dataChunk(utf8('1')), END] });
      const late = new AbortController();
      const response = await createBridgeHttpTransport(answered.bridge).request({ url: 'http://h/', signal: late.signal });
      late.abort();
      expect(response.data).toBe(1);
      expect(answered.calls).not.toContain('cancel request 7');
    });
  });

  describe('a reply beyond the limit', () => {
    const MIB = 1024 * 1024;
    const limit = { maxBytes: 1.5 * MIB, tooLargeText: (mb: number) => `Reply larger than ${mb} MB: not shown` };
    const mib = (count: number) => dataChunk(new Uint8Array(count * MIB).fill(0x20));
    const half = dataChunk(new Uint8Array(MIB / 2).fill(0x20));
    const TOO_LARGE = 'Reply larger than 1.5 MB: not shown';

    it.each([
      ['exactly at the limit', [], [mib(1), half, END], null, 3],
      ['one byte beyond it: no read after the chunk that crossed', [], [mib(1), half, dataChunk(bytes(0x20)), END], TOO_LARGE, 3],
      ['announced beyond it: no read at all', [['Content-Length', String(2 * MIB)]], [END], TOO_LARGE, 0],
      ['compressed, announced beyond it: the body as read counts', [['Content-Encoding', 'gzip'], ['Content-Length', String(2 * MIB)]], [mib(1), END], null, 2],
      ['a HEAD answer announcing a large body it does not send', [['Content-Length', String(2 * MIB)]], [END], null, 1, 'HEAD'],
    ] as Array<[string, Array<[string, string]>, Step[], string | null, number, string?]>)(
      '%s',
      async (_name, headers, chunks, failure, reads, method = 'GET') => {
        const { bridge, calls } = fakeBridge({ headers, chunks });
        const request = createBridgeHttpTransport(bridge, limit).request({ url: 'http://h/', method });
        if (failure) {
          await expect(request).rejects.toThrow(new ReplyTooLargeError(failure, limit.maxBytes));
          await expect(request).rejects.toBeInstanceOf(ReplyTooLargeError);
          expect(calls.at(-1)).toBe('cancel 9');
        } else {
          expect((await request).rawText).toHaveLength(chunks.reduce((n, c) => n + (c as Uint8Array).length - 1, 0));
        }
        expect(calls.filter((c) => c.startsWith('read'))).toHaveLength(reads);
      },
    );
  });

  it('treats a chunk without a marker as a read failure', async () => {
    const { bridge, calls } = fakeBridge({ chunks: [bytes(0x61, 0x62)] });
    await expect(createBridgeHttpTransport(bridge).request({ url: 'http://h/' })).rejects.toThrow();
    expect(calls.at(-1)).toBe('cancel 9');
  });
});
