// Host texts as the user types them, and the one form used for comparing and keying them.

const SCHEME_PREFIX = /^[a-z][a-z0-9+.-]*:\/\//i;
const LOCALHOST_AFTER_HTTP = /^(https?:\/\/)localhost(?=[:/]|$)/i;

/**
 * The normalised form of a host text: trimmed, "http://" in front when no scheme is given,
 * trailing slashes removed, and "localhost" directly after http(s):// replaced by 127.0.0.1.
 */
export function normalizeHost(text: string | null | undefined): string {
  let host = (text ?? '').trim();
  if (!host) return '';
  if (!SCHEME_PREFIX.test(host)) host = `http://${host}`;
  host = host.replace(/\/+$/, '');
  return host.replace(LOCALHOST_AFTER_HTTP, '$1127.0.0.1');
}

/** The URL of a path on a host: the normalised host, one "/", the path without one leading "/". */
export function joinHostPath(host: string, path: string): string {
  return `${normalizeHost(host)}/${path.startsWith('/') ? path.slice(1) : path}`;
}
