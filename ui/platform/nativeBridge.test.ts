import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createNativeHostBridge, fromBase64, toBase64 } from './nativeBridge';

type Message = { op: string; args?: Record<string, unknown> };

describe('nativeBridge', () => {
  let postMessage: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    postMessage = vi.fn(async (message: Message) => ({ echoed: message }));
    (window as unknown as { zentavoHost: unknown }).zentavoHost = { postMessage };
  });

  afterEach(() => {
    delete (window as unknown as { zentavoHost?: unknown }).zentavoHost;
    vi.unstubAllGlobals();
  });

  it('sends each operation with the argument names of the protocol', async () => {
    const bridge = createNativeHostBridge();
    const cases: Array<[() => Promise<unknown>, Message]> = [
      [() => bridge.httpSend(4), { op: 'httpSend', args: { rid: 4 } }],
      [() => bridge.httpCancelBody(5), { op: 'httpCancelBody', args: { rid: 5 } }],
      [() => bridge.httpCancelRequest(6), { op: 'httpCancelRequest', args: { rid: 6 } }],
      [() => bridge.resolveDownloadDir(), { op: 'resolveDownloadDir', args: {} }],
      [() => bridge.joinPath(['/d', 'a.csv']), { op: 'joinPath', args: { paths: ['/d', 'a.csv'] } }],
      [() => bridge.openExternal('https://x.org'), { op: 'openExternal', args: { path: 'https://x.org' } }],
      [() => bridge.readCredential('h'), { op: 'readCredential', args: { name: 'h' } }],
      [() => bridge.writeCredential('h', 's'), { op: 'writeCredential', args: { name: 'h', text: 's' } }],
      [() => bridge.removeCredential('h'), { op: 'removeCredential', args: { name: 'h' } }],
      [() => bridge.checkForUpdate(), { op: 'checkForUpdate', args: {} }],
      [() => bridge.downloadAndInstallUpdate(3), { op: 'downloadAndInstallUpdate', args: { rid: 3 } }],
      [
        () => bridge.writeTextFile('/d/a.txt', new Uint8Array([0xe2, 0x82, 0xac])),
        { op: 'writeTextFile', args: { path: '/d/a.txt', contents: '4oKs' } },
      ],
    ];
    for (const [run, expected] of cases) {
      postMessage.mockClear();
      await run();
      expect(postMessage).toHaveBeenCalledWith(expected);
    }
  });

  it('hands the update progress of its own channel to the caller, until the call ends', async () => {
    const deliver = (id: unknown, message: unknown) =>
      (window as unknown as { __zentavoChannel: (id: unknown, message: unknown) => void }).__zentavoChannel(id, message);
    postMessage.mockImplementation(async (message: Message) => {
      const channel = message.args?.onEvent;
      deliver(channel, { event: 'Started', data: { contentLength: 3 } });
      deliver(Number(channel) + 1, { event: 'Progress', data: { chunkLength: 99 } });
      deliver(channel, { event: 'Progress', data: { chunkLength: 3 } });
      deliver(channel, { event: 'Finished' });
      return null;
    });
    const bridge = createNativeHostBridge();
    const events: unknown[] = [];
    await bridge.downloadAndInstallUpdate(3, (event) => events.push(event));
    expect(events).toEqual([
      { event: 'Started', data: { contentLength: 3 } },
      { event: 'Progress', data: { chunkLength: 3 } },
      { event: 'Finished' },
    ]);
    const channel = postMessage.mock.calls[0][0].args.onEvent;
    deliver(channel, { event: 'Finished' });
    expect(events).toHaveLength(3);
  });

  it('sends request bodies as base64 and an empty body as null', async () => {
    const bridge = createNativeHostBridge();
    await bridge.httpFetch({ method: 'POST', url: 'http://h:9200/_search', headers: [['a', 'b']], data: new Uint8Array([123, 125]) });
    await bridge.httpFetch({ method: 'GET', url: 'http://h:9200/', headers: [], data: new Uint8Array(0) });
    expect(postMessage.mock.calls.map(([m]) => (m as Message).args)).toEqual([
      { clientConfig: { method: 'POST', url: 'http://h:9200/_search', headers: [['a', 'b']], data: 'e30=' } },
      { clientConfig: { method: 'GET', url: 'http://h:9200/', headers: [], data: null } },
    ]);
  });

  it('reads body chunks as base64 off the embedded origin and as bytes from it', async () => {
    postMessage.mockResolvedValueOnce('YWIA');
    const bridge = createNativeHostBridge();
    expect(Array.from(await bridge.httpReadBody(9))).toEqual([97, 98, 0]);
    expect(postMessage).toHaveBeenCalledWith({ op: 'httpReadBody', args: { rid: 9 } });

    vi.stubGlobal('location', { protocol: 'zentavo:' });
    const fetchMock = vi.fn(async () => new Response(new Uint8Array([7, 0])));
    vi.stubGlobal('fetch', fetchMock);
    expect(Array.from(await bridge.httpReadBody(11))).toEqual([7, 0]);
    expect(fetchMock).toHaveBeenCalledWith('/__bridge/body/11', { cache: 'no-store', headers: { 'Zentavo-Body-Read': '1' } });

    fetchMock.mockResolvedValueOnce(new Response('httpReadBody: unknown body id 12', { status: 500 }));
    await expect(bridge.httpReadBody(12)).rejects.toThrow('httpReadBody: unknown body id 12');
  });

  it('rejects when the host refuses or is absent', async () => {
    postMessage.mockRejectedValueOnce(new Error('operation not allowed: x'));
    const bridge = createNativeHostBridge();
    await expect(bridge.readCredential('h')).rejects.toThrow('operation not allowed: x');
    delete (window as unknown as { zentavoHost?: unknown }).zentavoHost;
    await expect(bridge.resolveDownloadDir()).rejects.toThrow('The native host is not available');
  });

  it('round-trips every byte value through base64', () => {
    const all = new Uint8Array(256 * 3).map((_, i) => i % 256);
    expect(Array.from(fromBase64(toBase64(all)))).toEqual(Array.from(all));
    expect(() => fromBase64(42)).toThrow('Malformed binary value');
  });
});
