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

/** The context from its parts; the credential vault is required (there is no silent stand-in). */
export function buildPlatformContext(
  platform: PlatformRecord,
  http: HttpTransport,
  storage: KeyValueStorage,
  credentials: CredentialVault,
  servers?: ServersRepository,
): PlatformContext {
  return {
    platform,
    http,
    storage,
    servers: servers ?? createStorageServersRepository(storage),
    credentials,
  };
}
