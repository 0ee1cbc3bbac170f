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

/** A user name and password written into a host text ("http://user:pass@host"). */
export interface HostUserInfo {
  username: string;
  password: string;
}

// The scheme (optional), then the authority up to the first "/", "?" or "#", then the rest.
const AUTHORITY = /^([a-z][a-z0-9+.-]*:\/\/)?([^/?#]*)([\s\S]*)$/i;

function decodePart(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * Splits the user-info out of a host text: the text without it (otherwise as typed) and the
 * user name and password it held (percent-decoded), or null when it held none.
 */
export function splitUserInfo(text: string): { host: string; userInfo: HostUserInfo | null } {
  const trimmed = text.trim();
  const [, scheme = '', authority = '', rest = ''] = AUTHORITY.exec(trimmed) ?? [];
  const at = authority.lastIndexOf('@');
  if (at < 0) return { host: text, userInfo: null };
  const info = authority.slice(0, at);
  const colon = info.indexOf(':');
  const username = decodePart(colon < 0 ? info : info.slice(0, colon));
  const password = colon < 0 ? '' : decodePart(info.slice(colon + 1));
  return { host: `${scheme}${authority.slice(at + 1)}${rest}`, userInfo: { username, password } };
}
