// In-memory stand-ins for the platform, for unit tests of stores and views only.
import type {
  CredentialVault,
  HttpRequest,
  HttpResponse,
  HttpTransport,
  KeyValueStorage,
  PlatformContext,
  PlatformRecord,
} from './types';
import { createStorageServersRepository } from './serversRepository';

export interface MemoryStorage extends KeyValueStorage {
  /** The stored JSON texts by key, as the web view would hold them. */
  readonly texts: Map<string, string>;
}

export function createMemoryStorage(initial: Record<string, unknown> = {}): MemoryStorage {
  const texts = new Map<string, string>();
  for (const [key, value] of Object.entries(initial)) texts.set(key, JSON.stringify(value));
  return {
    texts,
    async get(key) {
      const text = texts.get(key);
      return text === undefined ? null : JSON.parse(text);
    },
    async set(key, value) {
      texts.set(key, JSON.stringify(value));
    },
    async remove(key) {
      texts.delete(key);
    },
  };
}

export interface MemoryVault extends CredentialVault {
  readonly records: Map<string, string>;
}

export function createMemoryVault(initial: Record<string, string> = {}): MemoryVault {
  const records = new Map(Object.entries(initial));
  return {
    records,
    async read(name) {
      return records.get(name) ?? null;
    },
    async write(name, text) {
      records.set(name, text);
    },
    async remove(name) {
      records.delete(name);
    },
  };
}

export type HttpHandler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;

/** An HttpTransport that answers from a handler and records every request. */
export function createMemoryHttp(handler: HttpHandler = () => jsonResponse(404, null)) {
  const requests: HttpRequest[] = [];
  const transport: HttpTransport & { requests: HttpRequest[] } = {
    requests,
    async request(req) {
      requests.push(req);
      return handler(req);
    },
  };
  return transport;
}

export function jsonResponse(status: number, data: unknown): HttpResponse {
  const rawText = data === null || data === undefined ? '' : typeof data === 'string' ? data : JSON.stringify(data);
  return { ok: status >= 200 && status < 300, status, data: data ?? null, rawText };
}

export function createMemoryPlatformRecord(overrides: Partial<PlatformRecord> = {}): PlatformRecord {
  return {
    id: 'native',
    appVersion: '2.2.9',
    async openExternalUrl() {},
    async confirm() {
      return true;
    },
    async saveTextFile() {
      return true;
    },
    ...overrides,
  };
}

export interface MemoryPlatformOptions {
  platform?: Partial<PlatformRecord>;
  http?: HttpTransport;
  storage?: KeyValueStorage;
  credentials?: CredentialVault;
}

export function createMemoryPlatformContext(options: MemoryPlatformOptions = {}): PlatformContext {
  const storage = options.storage ?? createMemoryStorage();
  return {
    platform: createMemoryPlatformRecord(options.platform),
    http: options.http ?? createMemoryHttp(),
    storage,
    servers: createStorageServersRepository(storage),
    credentials: options.credentials ?? createMemoryVault(),
  };
}
