import { describe, expect, it } from 'vitest';
import { createMemoryHttp, jsonResponse } from '../platform/memoryPlatform';
import type { HttpResponse } from '../platform/types';
import {
  NO_AUTH,
  authHeaders,
  authSignature,
  detectProduct,
  errorMessageOf,
  httpErrorText,
  looksLikeAuthFailure,
  makeAuthenticatedHttp,
  probeCluster,
  productDisplayName,
  sanitizeAuthSettings,
  type AuthSettings,
} from './clusterConnection';

const basic = (username: string, password: string): AuthSettings => ({ ...NO_AUTH, type: 'basic', username, password });
const apiKey = (apiKeyId: string, key: string): AuthSettings => ({ ...NO_AUTH, type: 'apiKey', apiKeyId, apiKey: key });

describe('detectProduct', () => {
  it.each([
    [{ version: { distribution: 'OpenSearch', number: '2.19.6' } }, 'opensearch'],
    [{ version: { distribution: 'elasticsearch' }, tagline: 'The OpenSearch Project' }, 'elasticsearch'],
    [{ version: { distribution: 'other' }, tagline: 'The OPENSEARCH Project: https://opensearch.org/' }, 'opensearch'],
    [{ version: { number: '8.1.0' }, tagline: 'You Know, for Search' }, 'elasticsearch'],
    [{ tagline: 42 }, 'elasticsearch'],
    ['<html>', 'elasticsearch'],
    [null, 'elasticsearch'],
  ])('%j -> %s', (root, product) => {
    expect(detectProduct(root)).toBe(product);
  });

  it('names products for display', () => {
    expect([productDisplayName('opensearch'), productDisplayName('elasticsearch'), productDisplayName(null)]).toEqual([
      'OpenSearch',
      'Elasticsearch',
      'Elasticsearch',
    ]);
  });
});

describe('authentication settings', () => {
  it.each<[string, AuthSettings, AuthSettings, string, Record<string, string>]>([
    ['none', NO_AUTH, NO_AUTH, 'none', {}],
    [
      'basic trims the user name but not the password',
      { ...basic(' elastic ', ' p w '), apiKeyId: 'stale', apiKey: 'stale' },
      basic('elastic', ' p w '),
      'basic:elastic: p w ',
      { Authorization: `Basic ${btoa('elastic: p w ')}` },
    ],
    ['basic with an empty password still authenticates', basic('u', ''), basic('u', ''), 'basic:u:', { Authorization: `Basic ${btoa('u:')}` }],
    ['basic without a user name sends nothing', basic('  ', 'secret'), basic('', 'secret'), 'basic::secret', {}],
    [
      'api key parts are trimmed',
      { ...apiKey(' id ', ' secret '), username: 'stale' },
      apiKey('id', 'secret'),
      'apiKey:id:secret',
      { Authorization: `ApiKey ${btoa('id:secret')}` },
    ],
    ['api key without a secret sends nothing', apiKey('id', '   '), apiKey('id', ''), 'apiKey:id:', {}],
    ['unknown type is none', { ...basic('u', 'p'), type: 'token' as never }, NO_AUTH, 'none', {}],
  ])('%s', (_name, input, sanitized, signature, headers) => {
    expect(sanitizeAuthSettings(input)).toEqual(sanitized);
    expect(authSignature(input)).toBe(signature);
    expect(authHeaders(input)).toEqual(headers);
  });

  it('encodes user names and passwords as UTF-8', () => {
    // "jürgen:пароль" in UTF-8, Base64 with padding
    expect(authHeaders(basic('jürgen', 'пароль'))).toEqual({ Authorization: 'Basic asO8cmdlbjrQv9Cw0YDQvtC70Yw=' });
  });
});

describe('httpErrorText', () => {
  it.each([
    [401, 'anything', 'HTTP 401 Unauthorized'],
    [403, '{"error":"x"}', 'HTTP 403 Forbidden'],
    [404, '', 'HTTP 404'],
    [502, '   \n ', 'HTTP 502'],
    [500, '  boom  ', 'HTTP 500: boom'],
    [500, ` ${'a'.repeat(119)}bc `, `HTTP 500: ${'a'.repeat(119)}b`],
  ])('%i %j', (status, body, expected) => {
    expect(httpErrorText(status, body)).toBe(expected);
  });
});

describe('probeCluster', () => {
  const opensearchRoot = {
    name: 'node-1',
    cluster_name: 'docker-cluster',
    version: { distribution: 'opensearch', number: '2.19.6' },
    tagline: 'The OpenSearch Project: https://opensearch.org/',
  };

  it('GETs exactly the normalised host and reads the root', async () => {
    const http = createMemoryHttp(() => jsonResponse(200, opensearchRoot));
    const info = await probeCluster(http, ' localhost:9200/ ');
    expect(http.requests).toEqual([{ url: 'http://127.0.0.1:9200', method: 'GET' }]);
    expect(info).toEqual({
      host: 'http://127.0.0.1:9200',
      version: '2.19.6',
      product: 'opensearch',
      clusterName: 'docker-cluster',
      raw: opensearchRoot,
    });
  });

  it('has no cluster name when the root has none', async () => {
    const http = createMemoryHttp(() => jsonResponse(200, { version: { number: '8.0.0' } }));
    expect(await probeCluster(http, 'es')).toMatchObject({ clusterName: null, product: 'elasticsearch' });
  });

  const html = '<html><body>Welcome to nginx</body></html>';
  it.each<[string, HttpResponse, string]>([
    ['html page', { ok: true, status: 200, data: html, rawText: html }, 'Invalid cluster response'],
    ['non-JSON text', { ok: true, status: 200, data: 'ok', rawText: 'ok' }, 'Invalid cluster response'],
    ['empty body', { ok: true, status: 200, data: null, rawText: '' }, 'Invalid cluster response'],
    ['JSON without version.number', jsonResponse(200, { version: {} }), 'Invalid cluster response'],
    ['empty version.number', jsonResponse(200, { version: { number: '' } }), 'Invalid cluster response'],
    ['version.number of the wrong type', jsonResponse(200, { version: { number: { major: 8 } } }), 'Invalid cluster response'],
    ['401', jsonResponse(401, { error: 'auth' }), 'HTTP 401 Unauthorized'],
    ['403', jsonResponse(403, { error: 'forbidden' }), 'HTTP 403 Forbidden'],
    ['500 with a long body', jsonResponse(500, 'x'.repeat(500)), `HTTP 500: ${'x'.repeat(120)}`],
  ])('fails on %s', async (_name, response, message) => {
    await expect(probeCluster(createMemoryHttp(() => response), 'es:9200')).rejects.toThrow(new Error(message));
  });

  it('refuses a blank host without sending anything', async () => {
    const http = createMemoryHttp();
    await expect(probeCluster(http, '  ')).rejects.toThrow('Please set host');
    expect(http.requests).toHaveLength(0);
  });

  it('passes transport failures through', async () => {
    const refused = new Error('Connection refused');
    const http = createMemoryHttp(() => Promise.reject(refused));
    await expect(probeCluster(http, 'es:9200')).rejects.toBe(refused);
  });
});

describe('makeAuthenticatedHttp', () => {
  const ES = 'http://es:9200';

  it('computes headers per request from the settings of that moment', async () => {
    const inner = createMemoryHttp(() => jsonResponse(200, { a: 1 }));
    let settings: AuthSettings = basic('u', 'p1');
    const http = makeAuthenticatedHttp(inner, () => ({ host: ES, settings }));
    const result = await http.request({ url: `${ES}/a`, method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json' } });
    settings = NO_AUTH;
    await http.request({ url: `${ES}/b` });
    expect(result).toEqual(jsonResponse(200, { a: 1 }));
    expect(inner.requests).toEqual([
      {
        url: `${ES}/a`,
        method: 'POST',
        body: '{}',
        headers: { Authorization: `Basic ${btoa('u:p1')}`, 'Content-Type': 'application/json' },
      },
      { url: `${ES}/b`, headers: {} },
    ]);
  });

  it.each<[string, string, string, boolean]>([
    ['the host itself', ES, ES, true],
    ['a path on it', ES, `${ES}/_cat/indices?v`, true],
    ['a query on it', ES, `${ES}?pretty`, true],
    ['a path under a host with a path', 'http://proxy/es', 'http://proxy/es/_search', true],
    ['another port that starts with the same digits', ES, 'http://es:92001/', false],
    ['a host name that starts with the same letters', 'http://es', 'http://es.evil.example/', false],
    ['a user-info trick', 'http://es', 'http://es@evil.example/', false],
    ['another scheme', ES, 'https://es:9200/', false],
    ['no host chosen yet', '', '/_search', false],
  ])('credentials go only to the host they belong to: %s', async (_name, host, url, sent) => {
    const inner = createMemoryHttp(() => jsonResponse(200, {}));
    await makeAuthenticatedHttp(inner, () => ({ host, settings: apiKey('id', 'secret') })).request({ url });
    expect(inner.requests[0].headers).toEqual(sent ? { Authorization: `ApiKey ${btoa('id:secret')}` } : {});
  });

  it.each(['Authorization', 'authorization'])('lets the caller header %s replace the computed one', async (name) => {
    const inner = createMemoryHttp(() => jsonResponse(200, {}));
    await makeAuthenticatedHttp(inner, () => ({ host: ES, settings: apiKey('id', 'secret') })).request({ url: ES, headers: { [name]: 'Bearer t' } });
    expect(inner.requests[0].headers).toEqual({ [name]: 'Bearer t' });
  });
});

describe('errorMessageOf', () => {
  it.each([
    [new Error('boom'), 'boom'],
    [new Error(''), null],
    ['  refused  ', 'refused'],
    ['   ', null],
    [{ message: ' host not found ' }, 'host not found'],
    [{ message: 7 }, null],
    [{ message: '  ' }, null],
    [null, null],
    [42, null],
  ])('%j -> %j', (thrown, expected) => {
    expect(errorMessageOf(thrown)).toBe(expected);
  });
});

describe('looksLikeAuthFailure', () => {
  it.each([
    ['HTTP 401 Unauthorized', true],
    ['status 401', true],
    ['(401)', true],
    ['4011 items', false],
    ['x401', false],
    ['_401', false],
    ['request UNAUTHORIZED by proxy', true],
    ['HTTP 403 Forbidden', false],
    ['', false],
    [null, false],
  ])('%j -> %s', (text, expected) => {
    expect(looksLikeAuthFailure(text)).toBe(expected);
  });
});
