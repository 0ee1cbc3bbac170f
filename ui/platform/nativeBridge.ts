// The HostBridge over the host's window.zentavoHost (docs/bridge-protocol.md).
// This is the only module in the interface that talks to the host.
import type { DownloadsFileBridge } from './downloadsFiles';
import type { FetchRequest, FetchResponseHead, HostBridge, UpdateEvent, UpdateInfo } from './hostBridge';

interface MessageHandler {
  postMessage(message: { op: string; args?: Record<string, unknown> }): Promise<unknown>;
}

/** Same-origin path to which bytes for an open Downloads file are posted (the handle follows). */
export const FILE_APPEND_PATH = '/__bridge/file/';
/** The request header without which the host takes no posted bytes (only a script's fetch sets it). */
export const FILE_APPEND_HEADER = 'Zentavo-File-Append';
/** Same-origin path under which the host serves the next BodyChunk of a body id. */
export const BODY_CHUNK_PATH = '/__bridge/body/';
/** The request header without which the host serves no chunk (only a script's fetch sets it). */
export const BODY_READ_HEADER = 'Zentavo-Body-Read';
const EMBEDDED_PROTOCOL = 'zentavo:';

function handler(): MessageHandler {
  const found = (window as unknown as { zentavoHost?: MessageHandler }).zentavoHost;
  if (!found) throw new Error('The native host is not available');
  return found;
}

function call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return handler().postMessage({ op, args }) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

interface Base64Native {
  fromBase64?: (text: string) => Uint8Array;
}

// Binary values cross the bridge as base64 text; the engine's own codec is used where it exists.
export function toBase64(bytes: Uint8Array): string {
  const native = (bytes as unknown as { toBase64?: () => string }).toBase64;
  if (typeof native === 'function') return native.call(bytes);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

export function fromBase64(text: unknown): Uint8Array {
  if (text instanceof Uint8Array) return text;
  if (typeof text !== 'string') throw new Error('Malformed binary value from the host');
  const native = (Uint8Array as unknown as Base64Native).fromBase64;
  if (typeof native === 'function') return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// On the embedded origin the chunk is fetched as raw bytes; elsewhere it comes as base64 text.
async function readBodyChunk(rid: number): Promise<Uint8Array> {
  if (window.location.protocol !== EMBEDDED_PROTOCOL) {
    return fromBase64(await call<unknown>('httpReadBody', { rid }));
  }
  const response = await fetch(BODY_CHUNK_PATH + String(rid), { cache: 'no-store', headers: { [BODY_READ_HEADER]: '1' } });
  if (response.status !== 200) {
    throw new Error((await response.text()) || `httpReadBody: HTTP ${response.status}`);
  }
  return new Uint8Array(await response.arrayBuffer());
}

// On the embedded origin the bytes are posted as they are; elsewhere they go as base64 text.
async function appendToFile(handle: number, contents: Uint8Array): Promise<void> {
  if (window.location.protocol !== EMBEDDED_PROTOCOL) {
    return call<void>('appendDownloadsFile', { handle, contents: toBase64(contents) });
  }
  const response = await fetch(FILE_APPEND_PATH + String(handle), {
    method: 'POST',
    cache: 'no-store',
    headers: { [FILE_APPEND_HEADER]: '1' },
    body: contents as Uint8Array<ArrayBuffer>,
  });
  if (response.status !== 200) {
    throw new Error((await response.text()) || `appendDownloadsFile: HTTP ${response.status}`);
  }
}

// Progress channels: the host calls window.__zentavoChannel(id, message) while a call that
// named the channel runs.
type ChannelListener = (message: unknown) => void;
const channels = new Map<number, ChannelListener>();
let nextChannel = 1;

function openChannel(listener: ChannelListener): number {
  const w = window as unknown as { __zentavoChannel?: (id: unknown, message: unknown) => void };
  if (!w.__zentavoChannel) {
    w.__zentavoChannel = (id, message) => {
      if (typeof id === 'number') channels.get(id)?.(message);
    };
  }
  const id = nextChannel++;
  channels.set(id, listener);
  return id;
}

async function downloadAndInstallUpdate(rid: number, onEvent?: (event: UpdateEvent) => void): Promise<void> {
  if (!onEvent) return call<void>('downloadAndInstallUpdate', { rid });
  const channel = openChannel((message) => onEvent(message as UpdateEvent));
  try {
    await call<void>('downloadAndInstallUpdate', { rid, onEvent: channel });
  } finally {
    channels.delete(channel);
  }
}

/** The file-stream operations of the host, for `createBridgeDownloadsFiles`. */
export function createNativeDownloadsFileBridge(): DownloadsFileBridge {
  return {
    resolveDownloadDir: () => call<string>('resolveDownloadDir'),
    joinPath: (paths) => call<string>('joinPath', { paths }),
    openDownloadsFile: (path, mode) => call<unknown>('openDownloadsFile', { path, mode }),
    appendDownloadsFile: appendToFile,
    closeDownloadsFile: (handle) => call<void>('closeDownloadsFile', { handle }),
  };
}

export function createNativeHostBridge(): HostBridge {
  return {
    httpFetch: (clientConfig: FetchRequest) =>
      call<number>('httpFetch', {
        clientConfig: {
          method: clientConfig.method,
          url: clientConfig.url,
          headers: clientConfig.headers,
          data: clientConfig.data && clientConfig.data.length > 0 ? toBase64(clientConfig.data) : null,
        },
      }),
    httpSend: (rid) => call<FetchResponseHead>('httpSend', { rid }),
    httpReadBody: (rid) => readBodyChunk(rid),
    httpCancelBody: (rid) => call<void>('httpCancelBody', { rid }),
    httpCancelRequest: (rid) => call<void>('httpCancelRequest', { rid }),
    resolveDownloadDir: () => call<string>('resolveDownloadDir'),
    joinPath: (paths) => call<string>('joinPath', { paths }),
    writeTextFile: (path, contents) => call<void>('writeTextFile', { path, contents: toBase64(contents) }),
    openExternal: (url) => call<void>('openExternal', { path: url }),
    readCredential: (name) => call<string | null>('readCredential', { name }),
    writeCredential: (name, text) => call<void>('writeCredential', { name, text }),
    removeCredential: (name) => call<void>('removeCredential', { name }),
    // The host ends this process; the promise never settles.
    restartApp: () => call<void>('restartApp'),
    checkForUpdate: () => call<UpdateInfo | null>('checkForUpdate'),
    downloadAndInstallUpdate,
  };
}
