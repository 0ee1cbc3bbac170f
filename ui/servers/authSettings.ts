// The authentication settings as one value: how a type is chosen, how saved credentials fill it
// and when it holds credentials worth sending or saving.
import { NO_AUTH, sanitizeAuthSettings, type AuthSettings, type AuthType } from './clusterConnection';
import type { StoredCredential } from './hostCredentials';

/** The settings of `type`: the fields of that type as they stand, every other field empty. */
export function authOfType(settings: AuthSettings, type: AuthType): AuthSettings {
  if (type === 'basic') return { ...NO_AUTH, type, username: settings.username, password: settings.password };
  if (type === 'apiKey') return { ...NO_AUTH, type, apiKeyId: settings.apiKeyId, apiKey: settings.apiKey };
  return { ...NO_AUTH };
}

/** The settings that a saved credential stands for. */
export function authOfCredential(credential: StoredCredential): AuthSettings {
  return credential.authType === 'apiKey'
    ? { ...NO_AUTH, type: 'apiKey', apiKeyId: credential.apiKeyId, apiKey: credential.apiKey }
    : { ...NO_AUTH, type: 'basic', username: credential.username, password: credential.password };
}

/** What would be saved for the settings; null when they hold no complete credentials. */
export function credentialOfAuth(settings: AuthSettings): StoredCredential | null {
  const s = sanitizeAuthSettings(settings);
  if (s.type === 'basic' && s.username) return { authType: 'basic', username: s.username, password: s.password };
  if (s.type === 'apiKey' && s.apiKeyId && s.apiKey) return { authType: 'apiKey', apiKeyId: s.apiKeyId, apiKey: s.apiKey };
  return null;
}

/** Whether the settings hold credentials that would be sent: the toggle's mark and Save's state. */
export function hasCompleteCredentials(settings: AuthSettings): boolean {
  return credentialOfAuth(settings) !== null;
}
