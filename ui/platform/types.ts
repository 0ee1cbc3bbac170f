import type { ServerEntry } from '../servers/serverEntry';
import type { AppUpdater } from './appUpdater';
import type { DownloadsFiles } from './downloadsFiles';

export interface SaveTextFileOptions {
  contents: string;
  defaultFileName: string;
  mimeType?: string;
}

export interface PlatformRecord {
  id: string;
  appVersion: string;
  openExternalUrl(url: string): Promise<void>;
  confirm(message: string, title?: string): Promise<boolean>;
  saveTextFile(options: SaveTextFileOptions): Promise<boolean>;
}

export interface HttpRequest {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: string;
  /**
   * Aborting cancels the request in the host at whatever stage it is and fails it at once with a
   * RequestCancelledError. Its text is the message of the abort reason when that is an Error of
   * the caller's own (e.g. `controller.abort(new Error('No answer within 30 s'))`), else
   * "Request cancelled: METHOD url".
   */
  signal?: AbortSignal;
  /**
   * 'bytes': a successful reply's body comes as `bytes`, neither decoded nor parsed (`data` null,
   * `rawText` empty), for a caller that cuts what it needs from a large reply. Other replies, and
   * transports that cannot, answer as usual.
   */
  replyAs?: 'bytes';
}

export interface HttpResponse {
  ok: boolean;
  status: number;
  data: unknown;
  rawText: string;
  /** The body as received, when the request asked for bytes and the reply succeeded. */
  bytes?: Uint8Array;
}

export interface HttpTransport {
  request(req: HttpRequest): Promise<HttpResponse>;
}

export interface KeyValueStorage {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  remove(key: string): Promise<void>;
}

export interface CredentialVault {
  read(name: string): Promise<string | null>;
  write(name: string, text: string): Promise<void>;
  remove(name: string): Promise<void>;
}

export interface ServersRepository {
  /** The stored list as it was written; the servers store reads it through its sanitiser. */
  load(): Promise<unknown>;
  save(list: ServerEntry[]): Promise<void>;
}

export interface PlatformContext {
  platform: PlatformRecord;
  http: HttpTransport;
  storage: KeyValueStorage;
  servers: ServersRepository;
  credentials: CredentialVault;
  /** Files of the Downloads folder written piece by piece; absent where the host has none. */
  downloads?: DownloadsFiles;
  /** The host's self-update; absent where the program cannot update itself. */
  updater?: AppUpdater;
}
