import { describe, expect, it } from 'vitest';
import { authOfCredential, authOfType, credentialOfAuth, hasCompleteCredentials } from './authSettings';
import { NO_AUTH, type AuthSettings } from './clusterConnection';

const auth = (s: Partial<AuthSettings>): AuthSettings => ({ ...NO_AUTH, ...s });
const everything = auth({ type: 'basic', username: 'u', password: 'p', apiKeyId: 'id', apiKey: 'k' });

describe('authentication settings', () => {
  it.each<[AuthSettings['type'], AuthSettings]>([
    ['basic', auth({ type: 'basic', username: 'u', password: 'p' })],
    ['apiKey', auth({ type: 'apiKey', apiKeyId: 'id', apiKey: 'k' })],
    ['none', NO_AUTH],
  ])('choosing %s keeps only the fields of that type', (type, expected) => {
    expect(authOfType(everything, type)).toEqual(expected);
  });

  it.each<[string, AuthSettings, ReturnType<typeof credentialOfAuth>]>([
    ['basic, user name trimmed, password as typed', auth({ type: 'basic', username: ' u ', password: ' p ' }), { authType: 'basic', username: 'u', password: ' p ' }],
    ['basic with an empty password', auth({ type: 'basic', username: 'u' }), { authType: 'basic', username: 'u', password: '' }],
    ['basic without a user name', auth({ type: 'basic', username: '  ', password: 'p', apiKeyId: 'id', apiKey: 'k' }), null],
    ['api key, both parts trimmed', auth({ type: 'apiKey', apiKeyId: ' id ', apiKey: ' k ' }), { authType: 'apiKey', apiKeyId: 'id', apiKey: 'k' }],
    ['api key without a secret', auth({ type: 'apiKey', username: 'u', apiKeyId: 'id', apiKey: ' ' }), null],
    ['none, whatever the fields hold', auth({ type: 'none', username: 'u', apiKeyId: 'id', apiKey: 'k' }), null],
  ])('%s', (_name, settings, credential) => {
    expect(credentialOfAuth(settings)).toEqual(credential);
    expect(hasCompleteCredentials(settings)).toBe(credential !== null);
    if (credential) expect(credentialOfAuth(authOfCredential(credential))).toEqual(credential);
  });
});
