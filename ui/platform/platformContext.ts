// The one PlatformContext of the page: built once at start, then reached from everywhere.
import type {
  CredentialVault,
  HttpTransport,
  KeyValueStorage,
  PlatformContext,
  PlatformRecord,
  ServersRepository,
} from './types';
import { createStorageServersRepository } from './serversRepository';

let registered: PlatformContext | null = null;

/** Stores the context for the whole page. Tests may register a fresh one per case. */
export function registerPlatformContext(context: PlatformContext): void {
  registered = context;
}

/** The registered context; throws when none has been registered yet. */
export function getPlatformContext(): PlatformContext {
  if (!registered) throw new Error('Platform context has not been registered');
  return registered;
}

export function buildPlatformContext(
  platform: PlatformRecord,
  http: HttpTransport,
  storage: KeyValueStorage,
  servers?: ServersRepository,
  credentials?: CredentialVault,
): PlatformContext {
  return {
    platform,
    http,
    storage,
    servers: servers ?? createStorageServersRepository(storage),
    credentials: credentials ?? missingVault,
  };
}

const missingVault: CredentialVault = {
  async read() {
    return null;
  },
  async write() {
    throw new Error('No credential vault is available');
  },
  async remove() {},
};
