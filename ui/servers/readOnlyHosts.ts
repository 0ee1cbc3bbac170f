// Hosts marked read-only: a request that may change data never leaves for one of them.
import type { HttpRequest, HttpTransport } from '../platform/types';
import { requestOnlyReads } from '../platform/requestReads';
import { normalizeHost } from './hostText';
import { urlIsOnHost } from './clusterConnection';

/**
 * The form in which read-only hosts are compared: normalised, and in lower case, since the same
 * server answers however its scheme and name are written (a path in the host text compared
 * without case only marks more requests, never fewer).
 */
export function readOnlyKey(host: string): string {
  return normalizeHost(host).toLowerCase();
}

/** The read-only host a URL lies on, in its compared form; null when it lies on none. */
export function readOnlyHostOf(url: string, hosts: ReadonlySet<string>): string | null {
  const key = readOnlyKey(url);
  for (const host of hosts) if (urlIsOnHost(key, host)) return host;
  return null;
}

/**
 * The read-only host a request would change data on; null when it goes to no such host or only
 * reads. A URL whose text changes length in lower case gives no path to judge, so it counts as
 * a write.
 */
export function refusingHost(req: HttpRequest, hosts: ReadonlySet<string>): string | null {
  const host = readOnlyHostOf(req.url, hosts);
  if (host === null) return null;
  const url = normalizeHost(req.url);
  if (url.toLowerCase().length !== url.length) return host;
  const path = url.slice(host.length);
  return requestOnlyReads(req.method || 'GET', path, () => (typeof req.body === 'string' ? req.body : null)) ? null : host;
}

/** A request refused before sending, because it may change data on a read-only host. */
export class ReadOnlyHostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ReadOnlyHostError';
  }
}

/**
 * Whether a request may change data on whatever host it goes to: what is refused while the
 * read-only marks are unknown. A URL without a recognisable host counts as a write.
 */
export function mayChangeData(req: HttpRequest): boolean {
  const origin = /^[a-z][a-z0-9+.-]*:\/\/[^/?#]+/.exec(readOnlyKey(req.url))?.[0];
  return origin === undefined || refusingHost(req, new Set([origin])) !== null;
}

export interface ReadOnlyGuard {
  /** The read-only hosts in their compared form; null while the marks are unknown (unread or unreadable). */
  hosts: () => ReadonlySet<string> | null;
  /** Reads the marks again; asked once before a request that may change data is refused for not knowing them. */
  reread: () => Promise<void>;
  refusedText: (req: HttpRequest, host: string) => string;
  unknownText: (req: HttpRequest) => string;
}

/**
 * A transport that refuses, before anything is sent, every request that may change data on one
 * of the read-only hosts as they are when the request is made, and every such request at all
 * while the marks cannot be read.
 */
export function guardReadOnlyHosts(transport: HttpTransport, guard: ReadOnlyGuard): HttpTransport {
  return {
    async request(req: HttpRequest) {
      let hosts = guard.hosts();
      if (hosts === null && mayChangeData(req)) {
        await guard.reread().catch(() => undefined);
        hosts = guard.hosts();
        if (hosts === null) throw new ReadOnlyHostError(guard.unknownText(req));
      }
      const host = hosts === null ? null : refusingHost(req, hosts);
      if (host !== null) throw new ReadOnlyHostError(guard.refusedText(req, host));
      return transport.request(req);
    },
  };
}
