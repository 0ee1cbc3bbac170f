// The host's update operations as the interface's updater sees them.
import type { HostBridge } from './hostBridge';

export interface OfferedUpdate {
  rid: number;
  version: string;
}

export interface AppUpdater {
  /** The newer release, or null when the running version is the newest. */
  checkForUpdate(): Promise<OfferedUpdate | null>;
  /** Downloads, verifies and installs the offered release. */
  downloadAndInstallUpdate(rid: number): Promise<void>;
  /** Starts the program again; does not settle when it works. */
  restartApp(): Promise<void>;
}

/** A failure reported by the host (its own text is not shown to the user). */
export class HostOperationError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'HostOperationError';
  }
}

const MAX_VERSION_LENGTH = 256;

/** Reads the host's UpdateInfo; anything else than null or a well-formed record fails. */
export function readOfferedUpdate(value: unknown): OfferedUpdate | null {
  if (value === null) return null;
  const record = value as { rid?: unknown; version?: unknown } | undefined;
  if (
    typeof record !== 'object' ||
    !Number.isSafeInteger(record.rid) ||
    (record.rid as number) < 1 ||
    typeof record.version !== 'string' ||
    record.version.length === 0 ||
    record.version.length > MAX_VERSION_LENGTH
  ) {
    throw new Error('Malformed update information from the host');
  }
  return { rid: record.rid as number, version: record.version };
}

function fromHost<T>(run: () => Promise<T>): Promise<T> {
  return run().catch((error: unknown) => {
    throw new HostOperationError(error instanceof Error ? error.message : String(error));
  });
}

export function createBridgeAppUpdater(bridge: HostBridge): AppUpdater {
  return {
    checkForUpdate: async () => readOfferedUpdate(await fromHost(() => bridge.checkForUpdate())),
    downloadAndInstallUpdate: (rid) => fromHost(() => bridge.downloadAndInstallUpdate(rid)),
    restartApp: () => fromHost(() => bridge.restartApp()),
  };
}
