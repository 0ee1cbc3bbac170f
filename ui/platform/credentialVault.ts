import type { HostBridge } from './hostBridge';
import type { CredentialVault } from './types';

/** Saved credentials in the operating system's protected store, through the host. */
export function createBridgeCredentialVault(bridge: HostBridge): CredentialVault {
  return {
    async read(name) {
      const text = await bridge.readCredential(name);
      return typeof text === 'string' ? text : null;
    },
    write: (name, text) => bridge.writeCredential(name, text),
    remove: (name) => bridge.removeCredential(name),
  };
}
