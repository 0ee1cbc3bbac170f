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

export function createNativeHostBridge(): HostBridge {
  return {
    httpFetch: (clientConfig: FetchRequest) => call<number>('httpFetch', { clientConfig }),
    httpSend: (rid) => call<FetchResponseHead>('httpSend', { rid }),
    httpReadBody: (rid) => call<Uint8Array>('httpReadBody', { rid }),
    httpCancelBody: (rid) => call<void>('httpCancelBody', { rid }),
    resolveDownloadDir: () => call<string>('resolveDownloadDir'),
    joinPath: (paths) => call<string>('joinPath', { paths }),
    writeTextFile: (path, contents) => call<void>('writeTextFile', { path, contents }),
    openExternal: (url) => call<void>('openExternal', { path: url }),
    readCredential: (name) => call<string | null>('readCredential', { name }),
    writeCredential: (name, text) => call<void>('writeCredential', { name, text }),
    removeCredential: (name) => call<void>('removeCredential', { name }),
    restartApp: () => call<void>('restartApp'),
  };
}
