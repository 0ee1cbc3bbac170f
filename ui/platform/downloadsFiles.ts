// Files of the Downloads folder written piece by piece (an export of every hit of a search): the
// host keeps one open file per handle and appends what the page sends.
import { hostFailureText } from './hostErrorText';

/** The host's file-stream operations (docs/bridge-protocol.md). */
export interface DownloadsFileBridge {
  resolveDownloadDir(): Promise<string>;
  joinPath(paths: string[]): Promise<string>;
  openDownloadsFile(path: string, mode: 'create' | 'replace'): Promise<unknown>;
  appendDownloadsFile(handle: number, contents: Uint8Array): Promise<void>;
  closeDownloadsFile(handle: number): Promise<void>;
}

export interface DownloadsFile {
  /** The file's full path, to name it to the user. */
  readonly path: string;
  append(bytes: Uint8Array): Promise<void>;
  /** Flushes and releases the file; what was appended stays. */
  close(): Promise<void>;
}

export interface DownloadsFiles {
  /**
   * A new file of that name in the Downloads folder, or, with `replace`, the existing one emptied.
   * Null when the file exists and `replace` is not set: nothing was touched.
   */
  create(fileName: string, replace: boolean): Promise<DownloadsFile | null>;
}

/** A host failure as an Error with the host's text (without the operation name). */
function hostError(error: unknown): Error {
  return new Error(hostFailureText(error) || String(error), { cause: error });
}

function openedHandle(answer: unknown): number | null {
  if (answer === null || typeof answer !== 'object') throw new Error('Malformed answer from the host');
  const record = answer as Record<string, unknown>;
  if (record.exists === true) return null;
  if (typeof record.handle === 'number' && Number.isSafeInteger(record.handle) && record.handle > 0) return record.handle;
  throw new Error('Malformed answer from the host');
}

export function createBridgeDownloadsFiles(bridge: DownloadsFileBridge): DownloadsFiles {
  return {
    async create(fileName, replace) {
      let path: string;
      let handle: number | null;
      try {
        path = await bridge.joinPath([await bridge.resolveDownloadDir(), fileName]);
        handle = openedHandle(await bridge.openDownloadsFile(path, replace ? 'replace' : 'create'));
      } catch (error) {
        throw hostError(error);
      }
      if (handle === null) return null;
      const open = handle;
      return {
        path,
        append: (bytes) => bridge.appendDownloadsFile(open, bytes).catch((error: unknown) => Promise.reject(hostError(error))),
        close: () => bridge.closeDownloadsFile(open).catch((error: unknown) => Promise.reject(hostError(error))),
      };
    },
  };
}

/** Files kept in memory, for unit tests of what writes them. */
export function createMemoryDownloadsFiles(folder = '/home/user/Downloads') {
  const files = new Map<string, { bytes: Uint8Array[]; open: boolean }>();
  const downloads: DownloadsFiles & {
    files: typeof files;
    text(name: string): string;
    failAppendAfter: number;
  } = {
    files,
    failAppendAfter: Infinity,
    text(name) {
      const file = files.get(name);
      if (!file) return '';
      const decoder = new TextDecoder();
      return file.bytes.map((chunk) => decoder.decode(chunk)).join('');
    },
    async create(fileName, replace) {
      if (files.has(fileName) && !replace) return null;
      const file = { bytes: [] as Uint8Array[], open: true };
      files.set(fileName, file);
      return {
        path: `${folder}/${fileName}`,
        async append(bytes) {
          if (!file.open) throw new Error(`unknown file handle for ${fileName}`);
          if (downloads.failAppendAfter <= 0) throw new Error('cannot write the file: No space left on device');
          downloads.failAppendAfter--;
          file.bytes.push(bytes.slice());
        },
        async close() {
          file.open = false;
        },
      };
    },
  };
  return downloads;
}
