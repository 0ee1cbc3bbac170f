// HttpTransport over the host's HTTP operations: the page is not subject to browser
// restrictions, so every cluster request goes through here.
import { BODYLESS_STATUSES, type FetchResponseHead, type HostBridge } from './hostBridge';
import { hostFailureText } from './hostErrorText';
import type { HttpResponse, HttpTransport } from './types';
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

async function readWholeBody(bridge: HostBridge, rid: number, fallbackMessage: string): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  for (;;) {
    let chunk: Uint8Array;
    try {
      const received: unknown = await bridge.httpReadBody(rid);
      chunk = received instanceof Uint8Array ? received : Uint8Array.from(received as ArrayLike<number>);
      const marker = chunk.length > 0 ? chunk[chunk.length - 1] : -1;
      // An end marker ends the body whatever precedes it in its chunk.
      if (marker === BODY_END) return joinChunks(chunks);
      if (marker !== BODY_DATA) throw new Error('Malformed response body chunk');
    } catch (error) {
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
  return {
    async request(req): Promise<HttpResponse> {
      const method = req.method || 'GET';
      const fallbackMessage = `Request failed: ${method} ${urlForMessages(req.url)}`;
      const headers: Array<[string, string]> = Object.entries(req.headers ?? {});
      const data = req.body ? encoder.encode(req.body) : null;
      let head: FetchResponseHead;
      try {
        const rid = await bridge.httpFetch({ method, url: req.url, headers, data });
        head = await bridge.httpSend(rid);
      } catch (error) {
        throw new Error(hostFailureText(error) || fallbackMessage, { cause: error });
      }
      const rawText = BODYLESS_STATUSES.has(head.status)
        ? ''
        : decodeUtf8(await readWholeBody(bridge, head.rid, fallbackMessage));
      return {
        ok: head.status >= 200 && head.status <= 299,
        status: head.status,
        data: parseBodyText(rawText),
        rawText,
      };
    },
  };
}
