// The operations the native host offers to the page. Only ui/platform/ may import the
// concrete bridge; everything else goes through the PlatformContext.

export type HeaderPairs = Array<[string, string]>;

export interface FetchRequest {
  method: string;
  url: string;
  headers: HeaderPairs;
  /** Request body bytes, or null when there is none (an empty body is sent as null). */
  data: Uint8Array | null;
}

export interface FetchResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: HeaderPairs;
  rid: number;
}

/** The host's answer when a newer release exists. */
export interface UpdateInfo {
  /** Handle of the pending update inside the host. */
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson: unknown;
}

/** A progress message of the update download. */
export type UpdateEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface HostBridge {
  httpFetch(clientConfig: FetchRequest): Promise<number>;
  httpSend(rid: number): Promise<FetchResponseHead>;
  /** One BodyChunk: data bytes followed by marker 0, or the single byte 1 at the end. */
  httpReadBody(rid: number): Promise<Uint8Array>;
  httpCancelBody(rid: number): Promise<void>;
  /** Stops the request of a request id at any stage (also its body); unknown ids are no error. */
  httpCancelRequest(rid: number): Promise<void>;
  resolveDownloadDir(): Promise<string>;
  joinPath(paths: string[]): Promise<string>;
  writeTextFile(path: string, contents: Uint8Array): Promise<void>;
  openExternal(url: string): Promise<void>;
  readCredential(name: string): Promise<string | null>;
  writeCredential(name: string, text: string): Promise<void>;
  removeCredential(name: string): Promise<void>;
  restartApp(): Promise<void>;
  checkForUpdate(): Promise<UpdateInfo | null>;
  /** Resolves once the verified update has been installed; `onEvent` gets progress messages. */
  downloadAndInstallUpdate(rid: number, onEvent?: (event: UpdateEvent) => void): Promise<void>;
}

/** Statuses whose responses carry no body; the body is never read for them. */
export const BODYLESS_STATUSES: ReadonlySet<number> = new Set([101, 103, 204, 205, 304]);
