// Pure rules of the cluster connection: product detection, authentication headers, the probe
// of the cluster root and the texts of its failures.
import type { HttpRequest, HttpTransport } from '../platform/types';
import { untilAborted } from '../platform/untilAborted';
import { normalizeHost } from './hostText';

export type ClusterProduct = 'elasticsearch' | 'opensearch';
export type AuthType = 'none' | 'basic' | 'apiKey';

export interface AuthSettings {
  type: AuthType;
  username: string;
  password: string;
  apiKeyId: string;
  apiKey: string;
}

export interface ClusterInfo {
  host: string;
  version: string | number;
  product: ClusterProduct;
  clusterName: string | null;
  raw: unknown;
}

export const NO_AUTH: Readonly<AuthSettings> = Object.freeze({
  type: 'none',
  username: '',
  password: '',
  apiKeyId: '',
  apiKey: '',
});

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function detectProduct(root: unknown): ClusterProduct {
  const version = isRecord(root) ? root.version : undefined;
  const distribution = isRecord(version) && typeof version.distribution === 'string' ? version.distribution.toLowerCase() : '';
  if (distribution === 'opensearch') return 'opensearch';
  if (distribution === 'elasticsearch') return 'elasticsearch';
  const tagline = isRecord(root) ? root.tagline : undefined;
  if (typeof tagline === 'string' && tagline.toLowerCase().includes('opensearch')) return 'opensearch';
  return 'elasticsearch';
}

export function productDisplayName(product: string | null | undefined): string {
  return product === 'opensearch' ? 'OpenSearch' : 'Elasticsearch';
}

/** The form of the settings used for headers and for saving. */
export function sanitizeAuthSettings(settings: AuthSettings): AuthSettings {
  if (settings.type === 'basic') {
    return { ...NO_AUTH, type: 'basic', username: (settings.username ?? '').trim(), password: settings.password ?? '' };
  }
  if (settings.type === 'apiKey') {
    return { ...NO_AUTH, type: 'apiKey', apiKeyId: (settings.apiKeyId ?? '').trim(), apiKey: (settings.apiKey ?? '').trim() };
  }
  return { ...NO_AUTH };
}

/** Identifies the effective credentials; kept in memory only. */
export function authSignature(settings: AuthSettings): string {
  const s = sanitizeAuthSettings(settings);
  if (s.type === 'basic') return `basic:${s.username}:${s.password}`;
  if (s.type === 'apiKey') return `apiKey:${s.apiKeyId}:${s.apiKey}`;
  return 'none';
}

/** Standard Base64 (with padding) of the UTF-8 bytes of a text. */
export function base64Utf8(text: string): string {
  let binary = '';
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

export function authHeaders(settings: AuthSettings): Record<string, string> {
  const s = sanitizeAuthSettings(settings);
  if (s.type === 'basic' && s.username) {
    return { Authorization: `Basic ${base64Utf8(`${s.username}:${s.password}`)}` };
  }
  if (s.type === 'apiKey' && s.apiKeyId && s.apiKey) {
    return { Authorization: `ApiKey ${base64Utf8(`${s.apiKeyId}:${s.apiKey}`)}` };
  }
  return {};
}

export function httpErrorText(status: number, text: string | null | undefined): string {
  if (status === 401) return 'HTTP 401 Unauthorized';
  if (status === 403) return 'HTTP 403 Forbidden';
  const body = (text ?? '').trim();
  return body ? `HTTP ${status}: ${body.slice(0, 120)}` : `HTTP ${status}`;
}

export const PLEASE_SET_HOST = 'Please set host';
export const INVALID_CLUSTER_RESPONSE = 'Invalid cluster response';

function versionNumberOf(body: unknown): string | number | null {
  const version = isRecord(body) ? body.version : undefined;
  const number = isRecord(version) ? version.number : undefined;
  if (typeof number === 'string' && number !== '') return number;
  if (typeof number === 'number' && Number.isFinite(number)) return number;
  return null;
}


/**
 * GETs the cluster root and reads what the cluster says about itself; rejects with an Error, or
 * with the signal's reason once the signal aborts.
 */
export async function probeCluster(http: HttpTransport, hostText: string, signal?: AbortSignal): Promise<ClusterInfo> {
  const host = normalizeHost(hostText);
  if (!host) throw new Error(PLEASE_SET_HOST);
  // The transport cancels the request itself; the wait ends at once either way.
  const request: HttpRequest = signal ? { url: host, method: 'GET', signal } : { url: host, method: 'GET' };
  const response = await untilAborted(http.request(request), signal);
  if (!response.ok) throw new Error(httpErrorText(response.status, response.rawText));
  const body = response.data;
  const version = versionNumberOf(body);
  if (version === null) throw new Error(INVALID_CLUSTER_RESPONSE);
  const root = body as Record<string, unknown>;
  return {
    host,
    version,
    product: detectProduct(root),
    clusterName: typeof root.cluster_name === 'string' ? root.cluster_name : null,
    raw: body,
  };
}

/** The authentication settings and the normalised host they belong to. */
export interface HostAuth {
  host: string;
  settings: AuthSettings;
}

/** Whether a URL lies on the host: the host itself, or the host followed by a path, query or fragment. */
export function urlIsOnHost(url: string, host: string): boolean {
  if (!host || !url.startsWith(host)) return false;
  const next = url.charAt(host.length);
  return next === '' || next === '/' || next === '?' || next === '#';
}

/**
 * A transport that adds the authentication headers of the settings as they are when each
 * request is sent, and only to a request for the host the settings belong to. Headers set by
 * the caller win over computed ones of the same name.
 */
export function makeAuthenticatedHttp(transport: HttpTransport, current: () => HostAuth): HttpTransport {
  return {
    request(req: HttpRequest) {
      const { host, settings } = current();
      const headers: Record<string, string> = urlIsOnHost(req.url, host) ? { ...authHeaders(settings) } : {};
      for (const [name, value] of Object.entries(req.headers ?? {})) {
        for (const existing of Object.keys(headers)) {
          if (existing.toLowerCase() === name.toLowerCase()) delete headers[existing];
        }
        headers[name] = value;
      }
      return transport.request({ ...req, headers });
    },
  };
}

export function errorMessageOf(error: unknown): string | null {
  if (error instanceof Error) return error.message ? error.message : null;
  if (typeof error === 'string') return error.trim() ? error.trim() : null;
  if (isRecord(error) && typeof error.message === 'string' && error.message.trim()) return error.message.trim();
  return null;
}

export function looksLikeAuthFailure(text: string | null | undefined): boolean {
  if (!text) return false;
  return /\b401\b/.test(text) || /unauthorized/i.test(text);
}
