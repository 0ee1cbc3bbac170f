// The HostBridge over the host's script-message handler "zentavo".
import type { FetchRequest, FetchResponseHead, HostBridge } from './hostBridge';

interface MessageHandler {
  postMessage(message: { op: string; args?: Record<string, unknown> }): Promise<unknown>;
}

function handler(): MessageHandler {
  const found = (window as unknown as { webkit?: { messageHandlers?: { zentavo?: MessageHandler } } }).webkit
    ?.messageHandlers?.zentavo;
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

// Binary values cross the bridge as base64 text.
function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text: unknown): Uint8Array {
  if (text instanceof Uint8Array) return text;
  if (typeof text !== 'string') throw new Error('Malformed binary value from the host');
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function createNativeHostBridge(): HostBridge {
  return {
    httpFetch: (clientConfig: FetchRequest) =>
      call<number>('httpFetch', {
        clientConfig: { ...clientConfig, data: clientConfig.data ? toBase64(clientConfig.data) : null },
      }),
    httpSend: (rid) => call<FetchResponseHead>('httpSend', { rid }),
    httpReadBody: async (rid) => fromBase64(await call<unknown>('httpReadBody', { rid })),
    httpCancelBody: (rid) => call<void>('httpCancelBody', { rid }),
    resolveDownloadDir: () => call<string>('resolveDownloadDir'),
    joinPath: (paths) => call<string>('joinPath', { paths }),
    writeTextFile: (path, contents) => call<void>('writeTextFile', { path, contents: toBase64(contents) }),
    openExternal: (url) => call<void>('openExternal', { path: url }),
    readCredential: (name) => call<string | null>('readCredential', { name }),
    writeCredential: (name, text) => call<void>('writeCredential', { name, text }),
    removeCredential: (name) => call<void>('removeCredential', { name }),
    restartApp: () => call<void>('restartApp'),
  };
}
