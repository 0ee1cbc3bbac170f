// HttpTransport over the host's HTTP operations: the page is not subject to browser
// restrictions, so every cluster request goes through here.
import { BODYLESS_STATUSES, type FetchResponseHead, type HostBridge } from './hostBridge';
import { hostFailureText } from './hostErrorText';
import { RequestCancelledError } from './httpFailures';
import type { HttpRequest, HttpResponse, HttpTransport } from './types';
import { urlForMessages } from './urlForMessages';

const BODY_DATA = 0;
const BODY_END = 1;

/** Decodes UTF-8 as the Encoding standard does: leading BOM dropped, malformed bytes as U+FFFD. */
export function decodeUtf8(bytes: Uint8Array): string {
  return new TextDecoder('utf-8').decode(bytes);
}

/** null for an empty body, the parsed JSON value, or the text itself when it is not JSON. */
export function parseBodyText(rawText: string): unknown {
  if (rawText === '') return null;
  try {
    return JSON.parse(rawText);
  } catch {
    return rawText;
  }
}

function joinChunks(chunks: Uint8Array[]): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const total = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const joined = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.length;
  }
  return joined;
}

/** The text of a cancelled request: the caller's own reason, or a plain statement. */
function cancelledText(req: HttpRequest, method: string): string {
  const reason: unknown = req.signal?.reason;
  if (reason instanceof Error && reason.name !== 'AbortError' && reason.message) return reason.message;
  return `Request cancelled: ${method} ${urlForMessages(req.url)}`;
}

const ABORTED = Symbol('aborted');

/** The host's answer, or ABORTED as soon as the signal fires (the host's late answer is dropped). */
function unlessAborted<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T | typeof ABORTED> {
  if (!signal) return work;
  return new Promise((resolve, reject) => {
    const onAbort = () => resolve(ABORTED);
    if (signal.aborted) onAbort();
    else signal.addEventListener('abort', onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}

class Aborted extends Error {}

async function readWholeBody(
  bridge: HostBridge,
  rid: number,
  fallbackMessage: string,
  signal: AbortSignal | undefined,
): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  for (;;) {
    let chunk: Uint8Array;
    try {
      const received: unknown = await unlessAborted(bridge.httpReadBody(rid), signal);
      if (received === ABORTED) throw new Aborted();
      chunk = received instanceof Uint8Array ? received : Uint8Array.from(received as ArrayLike<number>);
      const marker = chunk.length > 0 ? chunk[chunk.length - 1] : -1;
      // An end marker ends the body whatever precedes it in its chunk.
      if (marker === BODY_END) return joinChunks(chunks);
      if (marker !== BODY_DATA) throw new Error('Malformed response body chunk');
    } catch (error) {
      if (error instanceof Aborted) throw error;
      try {
        await bridge.httpCancelBody(rid);
      } catch {
        // The body is already gone on the host side; the read failure is what matters.
      }
      throw new Error(hostFailureText(error) || fallbackMessage, { cause: error });
    }
    if (chunk.length > 1) chunks.push(chunk.subarray(0, chunk.length - 1));
  }
}

export function createBridgeHttpTransport(bridge: HostBridge): HttpTransport {
  const encoder = new TextEncoder();

  async function exchange(req: HttpRequest, method: string, requestId: number): Promise<HttpResponse> {
    const fallbackMessage = `Request failed: ${method} ${urlForMessages(req.url)}`;
    let head: FetchResponseHead | typeof ABORTED;
    try {
      head = await unlessAborted(bridge.httpSend(requestId), req.signal);
    } catch (error) {
      throw new Error(hostFailureText(error) || fallbackMessage, { cause: error });
    }
    if (head === ABORTED) throw new Aborted();
    const rawText = BODYLESS_STATUSES.has(head.status)
      ? ''
      : decodeUtf8(await readWholeBody(bridge, head.rid, fallbackMessage, req.signal));
    return {
      ok: head.status >= 200 && head.status <= 299,
      status: head.status,
      data: parseBodyText(rawText),
      rawText,
    };
  }

  return {
    async request(req): Promise<HttpResponse> {
      const method = req.method || 'GET';
      const signal = req.signal;
      const cancelled = () => new RequestCancelledError(cancelledText(req, method), { cause: signal?.reason });
      if (signal?.aborted) throw cancelled();
      const headers: Array<[string, string]> = Object.entries(req.headers ?? {});
      const data = req.body ? encoder.encode(req.body) : null;
      let requestId: number;
      try {
        requestId = await bridge.httpFetch({ method, url: req.url, headers, data });
      } catch (error) {
        throw new Error(hostFailureText(error) || `Request failed: ${method} ${urlForMessages(req.url)}`, {
          cause: error,
        });
      }
      // One cancel covers every stage: waiting for the head and reading the body.
      const cancelInHost = () => {
        bridge.httpCancelRequest(requestId).catch(() => undefined);
      };
      if (signal?.aborted) {
        cancelInHost();
        throw cancelled();
      }
      signal?.addEventListener('abort', cancelInHost, { once: true });
      try {
        return await exchange(req, method, requestId);
      } catch (error) {
        if (error instanceof Aborted || signal?.aborted) throw cancelled();
        throw error;
      } finally {
        signal?.removeEventListener('abort', cancelInHost);
      }
    },
  };
}
