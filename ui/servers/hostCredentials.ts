// Saved credentials per normalised host: one record in the credential vault per host, and the
// read-only fallback map "host_credentials" that earlier versions kept in plain storage.
import type { CredentialVault, KeyValueStorage } from '../platform/types';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { normalizeHost } from './hostText';

export type StoredCredential =
  | { authType: 'basic'; username: string; password: string }
  | { authType: 'apiKey'; apiKeyId: string; apiKey: string };

export interface CredentialStores {
  vault: CredentialVault;
  storage: KeyValueStorage;
}

/** Name of the vault record that holds a host's credentials. */
export function credentialRecordName(normalizedHost: string): string {
  return `zentavo/cluster/${normalizedHost}`;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function sanitizeCredentialEntry(value: unknown): StoredCredential | null {
  if (!isRecord(value)) return null;
  if (value.authType === 'apiKey') {
    const apiKeyId = text(value.apiKeyId).trim();
    const apiKey = text(value.apiKey).trim();
    return apiKeyId && apiKey ? { authType: 'apiKey', apiKeyId, apiKey } : null;
  }
  const username = text(value.username).trim();
  return username ? { authType: 'basic', username, password: text(value.password) } : null;
}

async function readVaultRecord(vault: CredentialVault, key: string): Promise<StoredCredential | null> {
  let stored: string | null;
  try {
    stored = await vault.read(credentialRecordName(key));
  } catch {
    console.warn('[connection] credential store could not be read');
    return null;
  }
  if (stored === null || stored === undefined) return null;
  try {
    return sanitizeCredentialEntry(JSON.parse(stored));
  } catch {
    return null;
  }
}

async function readLegacyMap(storage: KeyValueStorage): Promise<Record<string, unknown> | null> {
  let value: unknown;
  try {
    value = await storage.get(STORAGE_KEYS.legacyHostCredentials);
  } catch {
    return null;
  }
  return isRecord(value) ? value : null;
}

async function dropLegacyEntry(storage: KeyValueStorage, key: string): Promise<void> {
  const map = await readLegacyMap(storage);
  if (!map || !Object.prototype.hasOwnProperty.call(map, key)) return;
  const rest = { ...map };
  delete rest[key];
  await storage.set(STORAGE_KEYS.legacyHostCredentials, rest);
}

export async function getHostCredentials(stores: CredentialStores, host: string): Promise<StoredCredential | null> {
  const key = normalizeHost(host);
  if (!key) return null;
  const fromVault = await readVaultRecord(stores.vault, key);
  if (fromVault) return fromVault;
  const map = await readLegacyMap(stores.storage);
  if (!map || !Object.prototype.hasOwnProperty.call(map, key)) return null;
  return sanitizeCredentialEntry(map[key]);
}

/**
 * Writes the host's vault record, then forgets the host's entry in the legacy map. A vault that
 * cannot be written rejects, and the legacy entry is then kept.
 */
export async function saveHostCredentials(stores: CredentialStores, host: string, credential: StoredCredential): Promise<void> {
  const key = normalizeHost(host);
  if (!key) return;
  const record: StoredCredential =
    credential.authType === 'apiKey'
      ? { authType: 'apiKey', apiKeyId: credential.apiKeyId.trim(), apiKey: credential.apiKey }
      : { authType: 'basic', username: credential.username.trim(), password: credential.password };
  await stores.vault.write(credentialRecordName(key), JSON.stringify(record));
  await dropLegacyEntry(stores.storage, key);
}

/**
 * Removes the host's vault record and its legacy entry. The legacy entry goes even when the vault
 * cannot be reached (the lookup would otherwise bring the cleared credentials back); a vault
 * failure still rejects afterwards.
 */
export async function removeHostCredentials(stores: CredentialStores, host: string): Promise<void> {
  const key = normalizeHost(host);
  if (!key) return;
  let vaultFailure: { error: unknown } | null = null;
  try {
    await stores.vault.remove(credentialRecordName(key));
  } catch (error) {
    vaultFailure = { error };
  }
  await dropLegacyEntry(stores.storage, key);
  if (vaultFailure) throw vaultFailure.error;
}
