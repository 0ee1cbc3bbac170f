// The host puts the name of the failed operation before its error text, as in
// "httpSend: Couldn't resolve host name: …". The name is for developers (it stays in the error's
// cause); what the user reads is the host's text after it.
import type { HostBridge } from './hostBridge';

const OPERATION_NAMES: Readonly<Record<keyof HostBridge, true>> = {
  httpFetch: true,
  httpSend: true,
  httpReadBody: true,
  httpCancelBody: true,
  httpCancelRequest: true,
  resolveDownloadDir: true,
  joinPath: true,
  writeTextFile: true,
  openExternal: true,
  readCredential: true,
  writeCredential: true,
  removeCredential: true,
  restartApp: true,
  checkForUpdate: true,
  downloadAndInstallUpdate: true,
};

const FILE_STREAM_OPERATIONS = new Set(['openDownloadsFile', 'appendDownloadsFile', 'closeDownloadsFile']);

/** The text without a leading host operation name and ": "; any other text unchanged. */
export function withoutOperationName(text: string): string {
  const colon = text.indexOf(': ');
  const name = text.slice(0, colon);
  if (colon <= 0 || !(Object.hasOwn(OPERATION_NAMES, name) || FILE_STREAM_OPERATIONS.has(name))) return text;
  return text.slice(colon + 2);
}

/** The readable text of a thrown value: its message, the text itself, or "" when there is none. */
export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return error === null || error === undefined ? '' : String(error);
}

/** What the user reads of a failed host operation: the host's text without the operation name. */
export function hostFailureText(error: unknown): string {
  return withoutOperationName(failureText(error));
}
