// Calling the host's operations from the page, the way the interface does.
import type { Browser } from './app.js';
import { waitFor } from './processes.js';

export type BridgeResult<T = unknown> = { ok: true; value: T } | { ok: false; error: string };

// Binary values travel in bridge messages as base64 text (docs/bridge-protocol.md): Buffer and
// Uint8Array arguments are sent that way, and httpReadBody's chunk comes back as a Buffer.
// Results leave the page through WebDriver under "failure", never "error": WebdriverIO takes any
// script result with an "error" member for a WebDriver error.

const PAGE_HELPERS = `
const fromBase64 = (text) => Uint8Array.fromBase64 ? Uint8Array.fromBase64(text) : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const toBase64 = (bytes) => {
  if (bytes.toBase64) return bytes.toBase64();
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
};
const errorText = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
const call = (op, args) => window.zentavoHost.postMessage(args === undefined ? { op } : { op, args });
const settle = (promise) => promise.then((value) => ({ ok: true, value }), (e) => ({ ok: false, failure: errorText(e) }));
`;

function encodeArg(value: unknown): unknown {
  if (value instanceof Uint8Array) return Buffer.from(value.buffer, value.byteOffset, value.byteLength).toString('base64');
  if (Array.isArray(value)) return value.map(encodeArg);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, encodeArg(v)]));
  return value;
}

type PageResult = { ok: true; value: unknown } | { ok: false; failure: string };

function fromPage(result: PageResult): BridgeResult {
  return result.ok ? { ok: true, value: result.value } : { ok: false, error: result.failure };
}

/**
 * Calls one host operation from the page. Never throws for a refused or failed call: the
 * result says { ok: false, error } with the host's error text. `args` undefined sends no args.
 */
export async function callBridge<T = unknown>(browser: Browser, op: string, args?: unknown): Promise<BridgeResult<T>> {
  const script = `${PAGE_HELPERS}
    const [op, args, hasArgs] = arguments;
    return settle(call(op, hasArgs ? args : undefined));`;
  const result = fromPage((await browser.execute(script, op, encodeArg(args) ?? null, args !== undefined)) as PageResult);
  if (result.ok && op === 'httpReadBody' && typeof result.value === 'string') {
    return { ok: true, value: Buffer.from(result.value, 'base64') as T };
  }
  return result as BridgeResult<T>;
}

/**
 * Calls one host operation from a click on the page, the way a user's click does: some operations
 * (openExternal) are refused unless the user is acting on the page.
 */
export async function callBridgeOnClick<T = unknown>(browser: Browser, op: string, args?: unknown): Promise<BridgeResult<T>> {
  const id = `zt-e2e-click-${Math.random().toString(36).slice(2)}`;
  await browser.execute(
    `${PAGE_HELPERS}
    const [id, op, args] = arguments;
    const button = document.createElement('button');
    button.id = id;
    button.textContent = 'call';
    button.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:40px;z-index:2147483647';
    // Results are kept apart from window's own names (window[id] would be the button itself).
    window.__ztClickResults = window.__ztClickResults || {};
    button.addEventListener('click', () => {
      settle(call(op, args)).then((result) => { window.__ztClickResults[id] = result; });
    }, { once: true });
    document.body.appendChild(button);`,
    id,
    op,
    encodeArg(args) ?? null,
  );
  await browser.$(`#${id}`).click();
  const result = (await waitFor(
    'the clicked call to settle',
    async () => (await browser.execute(`return window.__ztClickResults[arguments[0]] ?? null`, id)) ?? undefined,
    15000,
  )) as PageResult;
  await browser.execute(`document.getElementById(arguments[0])?.remove(); delete window.__ztClickResults[arguments[0]];`, id);
  return fromPage(result) as BridgeResult<T>;
}

/** Sends a raw message (anything, not only {op, args}) to the bridge handler. */
export async function postRawMessage(browser: Browser, message: unknown): Promise<BridgeResult> {
  const script = `${PAGE_HELPERS}
    return settle(window.zentavoHost.postMessage(arguments[0]));`;
  return fromPage((await browser.execute(script, encodeArg(message))) as PageResult);
}

export interface BridgeRequest {
  method?: string;
  url: string;
  headers?: Array<[string, string]>;
  body?: string | Uint8Array | null;
  /** Read the body even for the statuses the interface never reads (204, 304…). */
  forceRead?: boolean;
  /** Keep the body in the page and only report its length and SHA-256 (large bodies). */
  digestOnly?: boolean;
  /**
   * How chunks are read: 'fetch' (default, as the interface does on the embedded origin) from
   * zentavo://app/__bridge/body/<id>, or 'message' through the httpReadBody operation.
   */
  readVia?: 'fetch' | 'message';
}

export interface BridgeResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: Array<[string, string]>;
  rid: number;
}

export type BridgeResponse =
  | {
      ok: true;
      head: BridgeResponseHead;
      /** The body bytes (empty when not read; see `bodyRead`). */
      body: Buffer;
      bodyLength: number;
      /** Hex SHA-256 of the body, computed in the page. */
      sha256: string;
      bodyRead: boolean;
      /** Every BodyChunk as [data length, marker]; the last one has marker 1 (the end). */
      chunks: Array<[number, number]>;
    }
  | { ok: false; stage: 'httpFetch' | 'httpSend' | 'httpReadBody'; error: string; head?: BridgeResponseHead; bodyLength?: number };

const EXCHANGE = `
const readChunk = async (bodyId, via) => {
  if (via === 'message') return fromBase64(await call('httpReadBody', { rid: bodyId }));
  const response = await fetch('/__bridge/body/' + bodyId, { cache: 'no-store', headers: { 'Zentavo-Body-Read': '1' } });
  if (response.status !== 200) throw new Error(await response.text());
  return new Uint8Array(await response.arrayBuffer());
};
const exchange = async (config, forceRead, digestOnly, via) => {
  let rid;
  try { rid = await call('httpFetch', { clientConfig: config }); }
  catch (e) { return { ok: false, stage: 'httpFetch', failure: errorText(e) }; }
  let head;
  try { head = await call('httpSend', { rid }); }
  catch (e) { return { ok: false, stage: 'httpSend', failure: errorText(e) }; }
  const bodyless = [101, 103, 204, 205, 304].includes(head.status);
  const parts = [];
  const chunks = [];
  let length = 0;
  if (!bodyless || forceRead) {
    for (;;) {
      let chunk;
      try { chunk = await readChunk(head.rid, via); }
      catch (e) { return { ok: false, stage: 'httpReadBody', failure: errorText(e), head, bodyLength: length }; }
      const marker = chunk.length ? chunk[chunk.length - 1] : -1;
      chunks.push([chunk.length - 1, marker]);
      if (marker !== 0 && marker !== 1) break;
      parts.push(chunk.subarray(0, chunk.length - 1));
      length += chunk.length - 1;
      if (marker === 1) break;
    }
  }
  const all = new Uint8Array(length);
  let at = 0;
  for (const p of parts) { all.set(p, at); at += p.length; }
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', all));
  const sha256 = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  return { ok: true, head, body: digestOnly ? '' : toBase64(all), bodyLength: length, sha256, bodyRead: !bodyless || !!forceRead, chunks };
};
`;

function clientConfigOf(request: BridgeRequest) {
  const body = typeof request.body === 'string' ? new TextEncoder().encode(request.body) : (request.body ?? null);
  return encodeArg({
    method: request.method ?? 'GET',
    url: request.url,
    headers: request.headers ?? [],
    data: body && body.length > 0 ? body : null,
  });
}

function decodeResponse(result: Record<string, unknown>): BridgeResponse {
  if (!result.ok) {
    const { failure, ...rest } = result;
    return { ...rest, error: String(failure) } as BridgeResponse;
  }
  return { ...(result as object), body: Buffer.from(String(result.body), 'base64') } as BridgeResponse;
}

/**
 * One HTTP exchange through httpFetch → httpSend → httpReadBody…, run in the page like the
 * interface's transport: no body read for 101, 103, 204, 205 and 304.
 */
export async function httpThroughBridge(browser: Browser, request: BridgeRequest): Promise<BridgeResponse> {
  const [response] = await httpManyThroughBridge(browser, [request]);
  return response;
}

/** Several exchanges started together in the page (all in flight at once). */
export async function httpManyThroughBridge(browser: Browser, requests: BridgeRequest[]): Promise<BridgeResponse[]> {
  const script = `${PAGE_HELPERS}${EXCHANGE}
    return Promise.all(arguments[0].map((r) => exchange(r.config, r.forceRead, r.digestOnly, r.via)));`;
  const list = requests.map((r) => ({ config: clientConfigOf(r), forceRead: !!r.forceRead, digestOnly: !!r.digestOnly, via: r.readVia ?? 'fetch' }));
  const results = (await browser.execute(script, list)) as Array<Record<string, unknown>>;
  return results.map(decodeResponse);
}
