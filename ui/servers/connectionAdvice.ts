// What a failed connect asks the person to do, read from the failure: the transport's own words
// stay as the detail, and this is the line in front of them.
import type { MessageKey } from '../i18n/messageKeys';
import { INVALID_CLUSTER_RESPONSE } from './clusterConnection';

// Checked in this order against the failure text (libcurl's words, or the probe's own).
const ADVICE_BY_DETAIL: ReadonlyArray<[RegExp, MessageKey]> = [
  [/could(?:n't| not) resolve (?:host|proxy)/i, 'connection.advice.hostNotFound'],
  [/\bSSL\b|\bTLS\b|certificate/i, 'connection.advice.tls'],
  [/connection refused|could(?:n't| not) connect|failed to connect/i, 'connection.advice.refused'],
  [/timed out|timeout|no answer within/i, 'connection.advice.timeout'],
];

/** The message that says what to do after a failed connect with this key and detail. */
export function connectionAdviceKey(errorKey: MessageKey | null, detail: string | null): MessageKey {
  if (errorKey === 'connection.pleaseSetHost') return errorKey;
  if (errorKey === 'connection.authFailed') return 'connection.advice.authFailed';
  if (detail === INVALID_CLUSTER_RESPONSE) return 'connection.advice.notACluster';
  const found = detail ? ADVICE_BY_DETAIL.find(([pattern]) => pattern.test(detail)) : undefined;
  return found ? found[1] : 'connection.notConnected';
}
