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
 * A transport that refuses, before anything is sent, every request that may change data on one
 * of the read-only hosts as they are when the request is made.
 */
export function guardReadOnlyHosts(
  transport: HttpTransport,
  hosts: () => ReadonlySet<string>,
  refusalText: (req: HttpRequest, host: string) => string,
): HttpTransport {
  return {
    async request(req: HttpRequest) {
      const host = refusingHost(req, hosts());
      if (host !== null) throw new ReadOnlyHostError(refusalText(req, host));
      return transport.request(req);
    },
  };
}
