// HttpTransport over the host's HTTP operations: the page is not subject to browser
// restrictions, so every cluster request goes through here.
import { BODYLESS_STATUSES, type FetchResponseHead, type HostBridge } from './hostBridge';
import { hostFailureText } from './hostErrorText';
import { ReplyTooLargeError, RequestCancelledError } from './httpFailures';
import type { HttpRequest, HttpResponse, HttpTransport } from './types';
import { urlForMessages } from './urlForMessages';
import { untilAborted } from './untilAborted';

const BODY_DATA = 0;
const BODY_END = 1;
const MEBIBYTE = 1024 * 1024;

/** null for an empty body, the parsed JSON value, or the text itself when it is not JSON. */
export function parseBodyText(rawText: string): unknown {
  if (rawText === '') return null;
  try {
    return JSON.parse(rawText);
  } catch {
    return rawText;
  }
}

/** How much of a reply the interface reads, and how it says that a reply is beyond that. */
export interface ReplyLimit {
  maxBytes: number;
  /** The failure text, given the limit in MB (of 1024 × 1024 bytes). */
  tooLargeText(megabytes: number): string;
}

/** The build's limit (ZENTAVO_MAX_REPLY_MB, 256 by default) with an English text. */
export const BUILD_REPLY_LIMIT: ReplyLimit = {
  maxBytes: __MAX_REPLY_MB__ * MEBIBYTE,
  tooLargeText: (megabytes) => `Reply larger than ${megabytes} MB: not shown`,
};

function tooLarge(limit: ReplyLimit): ReplyTooLargeError {
  const megabytes = Math.round((limit.maxBytes / MEBIBYTE) * 100) / 100;
  return new ReplyTooLargeError(limit.tooLargeText(megabytes), limit.maxBytes);
}

/** The body length the head announces, when that is the length of the body as read (no coding). */
function announcedLength(head: FetchResponseHead): number | null {
  let length: number | null = null;
  for (const [name, value] of head.headers) {
    const lower = name.toLowerCase();
    if (lower === 'content-encoding' && value.trim().toLowerCase() !== 'identity') return null;
    if (lower === 'content-length' && /^\s*\d+\s*$/.test(value)) length = Number(value);
  }
  return length;
}

/** The text of a cancelled request: the caller's own reason, or a plain statement. */
function cancelledText(req: HttpRequest, method: string): string {
  const reason: unknown = req.signal?.reason;
  if (reason instanceof Error && reason.name !== 'AbortError' && reason.message) return reason.message;
  return `Request cancelled: ${method} ${urlForMessages(req.url)}`;
}

const ABORTED = Symbol('aborted');
class Aborted extends Error {}

/** The host's answer, or ABORTED as soon as the signal fires (the host's late answer is dropped). */
function unlessAborted<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T | typeof ABORTED> {
  if (!signal) return work;
  return untilAborted(work, signal).catch((error: unknown) => {
    if (signal.aborted && error === signal.reason) return ABORTED;
    throw error;
  });
}

async function cancelBody(bridge: HostBridge, rid: number): Promise<void> {
  try {
    await bridge.httpCancelBody(rid);
  } catch {
    // The body is already gone on the host side; the failure that led here is what matters.
  }
}

/** Which body to read, and how it fails. */
type BodyRead = [bridge: HostBridge, rid: number, fallbackMessage: string, signal: AbortSignal | undefined, limit: ReplyLimit];

/**
 * Reads the body to its end, handing each chunk's data to `take` as it comes. Beyond the limit
 * the body is cancelled and the read fails.
 */
async function readBody(...[bridge, rid, fallbackMessage, signal, limit, take]: [...BodyRead, take: (data: Uint8Array) => void]): Promise<void> {
  let received = 0;
  for (;;) {
    let chunk: Uint8Array;
    try {
      const answer: unknown = await unlessAborted(bridge.httpReadBody(rid), signal);
      if (answer === ABORTED) throw new Aborted();
      chunk = answer instanceof Uint8Array ? answer : Uint8Array.from(answer as ArrayLike<number>);
      const marker = chunk.length > 0 ? chunk[chunk.length - 1] : -1;
      if (marker !== BODY_DATA && marker !== BODY_END) throw new Error('Malformed response body chunk');
      received += chunk.length - 1;
      if (received > limit.maxBytes) throw tooLarge(limit);
    } catch (error) {
      if (error instanceof Aborted) throw error;
      await cancelBody(bridge, rid);
      if (error instanceof ReplyTooLargeError) throw error;
      throw new Error(hostFailureText(error) || fallbackMessage, { cause: error });
    }
    if (chunk.length > 1) take(chunk.subarray(0, chunk.length - 1));
    // The body's last bytes come with the end marker (or it comes alone).
    if (chunk[chunk.length - 1] === BODY_END) return;
  }
}

/**
 * The body as text. Each chunk is decoded as it comes (a character split across chunks is carried
 * over) and dropped, so the peak stays near the decoded pieces plus their join.
 */
async function readBodyText(...args: BodyRead): Promise<string> {
  // Decodes as the Encoding standard does: leading BOM dropped, malformed bytes as U+FFFD.
  const decoder = new TextDecoder('utf-8');
  const pieces: string[] = [];
  await readBody(...args, (data) => {
    pieces.push(decoder.decode(data, { stream: true }));
  });
  pieces.push(decoder.decode());
  return pieces.join('');
}

/** The body as one array of bytes (a body of one chunk is that chunk itself). */
async function readBodyBytes(...args: BodyRead): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  let length = 0;
  await readBody(...args, (data) => {
    chunks.push(data);
    length += data.length;
  });
  if (chunks.length === 1) return chunks[0];
  const joined = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

export function createBridgeHttpTransport(bridge: HostBridge, limit: ReplyLimit = BUILD_REPLY_LIMIT): HttpTransport {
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
    const ok = head.status >= 200 && head.status <= 299;
    if (BODYLESS_STATUSES.has(head.status)) return { ok, status: head.status, data: null, rawText: '' };
    // A HEAD answer announces the length of a body it never sends.
    if (method !== 'HEAD' && (announcedLength(head) ?? 0) > limit.maxBytes) {
      await cancelBody(bridge, head.rid);
      throw tooLarge(limit);
    }
    if (ok && req.replyAs === 'bytes') {
      const bytes = await readBodyBytes(bridge, head.rid, fallbackMessage, req.signal, limit);
      return { ok, status: head.status, data: null, rawText: '', bytes };
    }
    const rawText = await readBodyText(bridge, head.rid, fallbackMessage, req.signal, limit);
    return { ok, status: head.status, data: parseBodyText(rawText), rawText };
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
