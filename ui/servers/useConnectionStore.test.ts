import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, createMemoryVault, jsonResponse } from '../platform/memoryPlatform';
import { getPlatformContext } from '../platform/platformContext';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { setupStoreTest } from '../test/mountWithApp';
import { wireConnectionFollowers } from '../shell/connectionWiring';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { onHostConnected } from '../history/historyRerun';
import { NO_AUTH, type AuthSettings } from './clusterConnection';
import { credentialRecordName } from './hostCredentials';
import { CREDENTIALS_NOT_SAVED, PROBE_DEADLINE_MS, useConnectionStore } from './useConnectionStore';

vi.mock('../history/historyRerun', () => ({ onHostConnected: vi.fn(async () => {}) }));

const root = (number: string, distribution = 'opensearch') => ({
  cluster_name: `cluster-${number}`,
  version: { distribution, number },
});

type Handler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;

function setup(handler: Handler = () => jsonResponse(200, root('2.19.6')), initial: Record<string, unknown> = {}, vaultRecords: Record<string, string> = {}) {
  const http = createMemoryHttp(handler);
  const storage = createMemoryStorage(initial);
  const vault = createMemoryVault(vaultRecords);
  setupStoreTest(createMemoryPlatformContext({ http, storage, credentials: vault }));
  const connection = useConnectionStore();
  const clusterData = useClusterDataStore();
  wireConnectionFollowers();
  // The catalog load has tests of its own; here only the call matters.
  const loadIndexes = vi.spyOn(clusterData, 'loadIndexes').mockResolvedValue();
  const reset = vi.spyOn(clusterData, 'reset');
  return { http, storage, vault, connection, loadIndexes, reset };
}

/**
 * A handler whose answers the test releases one at a time, in the order the requests came;
 * a release waits for its request (a connect reads the host's credentials before it sends).
 */
function gatedHandler() {
  const waiting: Array<(r: HttpResponse) => void> = [];
  const handler: Handler = () => new Promise<HttpResponse>((resolve) => waiting.push(resolve));
  const sent = () => vi.waitFor(() => expect(waiting.length).toBeGreaterThan(0));
  const release = async (r: HttpResponse) => {
    await sent();
    waiting.shift()!(r);
  };
  return { handler, release, sent, pending: () => waiting.length };
}

beforeEach(() => {
  vi.mocked(onHostConnected).mockClear();
});

describe('connect', () => {
  it('normalises the typed host, probes it and remembers it', async () => {
    const { http, storage, connection, loadIndexes } = setup();
    connection.host = 'localhost:9200';
    expect(await connection.connect()).toBe(true);
    expect(http.requests.map((r) => r.url)).toEqual(['http://127.0.0.1:9200']);
    expect(connection.host).toBe('http://127.0.0.1:9200');
    expect(connection.$state).toMatchObject({ status: 'connected', version: '2.19.6', product: 'opensearch', clusterName: 'cluster-2.19.6' });
    expect(connection.statusClass).toBe('success');
    expect(await storage.get('last_host')).toBe('http://127.0.0.1:9200');
    expect(loadIndexes).toHaveBeenCalledTimes(1);
    expect(onHostConnected).toHaveBeenCalledWith(null);
  });

  const html = '<!doctype html><title>router</title>';
  it.each<[string, () => HttpResponse | Promise<HttpResponse>, string, string]>([
    ['an HTML page', () => ({ ok: true, status: 200, data: html, rawText: html }), 'connection.notConnected', 'Invalid cluster response'],
    ['JSON without version.number', () => jsonResponse(200, { name: 'x' }), 'connection.notConnected', 'Invalid cluster response'],
    ['401', () => jsonResponse(401, { error: 'unauthorized' }), 'connection.authFailed', 'HTTP 401 Unauthorized'],
    ['403', () => jsonResponse(403, 'denied'), 'connection.notConnected', 'HTTP 403 Forbidden'],
    ['500 with a long body', () => jsonResponse(500, `  ${'e'.repeat(300)}`), 'connection.notConnected', `HTTP 500: ${'e'.repeat(120)}`],
    ['a proxy saying 401 in a 502', () => jsonResponse(502, 'upstream returned 401'), 'connection.authFailed', 'HTTP 502: upstream returned 401'],
    ['a refused connection', () => Promise.reject(new Error('Failed to connect to 127.0.0.1 port 9299: Connection refused')), 'connection.notConnected', 'Failed to connect to 127.0.0.1 port 9299: Connection refused'],
    ['an unknown host', () => Promise.reject(new Error('Could not resolve host: nohost.invalid')), 'connection.notConnected', 'Could not resolve host: nohost.invalid'],
    ['an untrusted certificate', () => Promise.reject(new Error('SSL certificate problem: unable to get local issuer certificate')), 'connection.notConnected', 'SSL certificate problem: unable to get local issuer certificate'],
    ['a failure without text', () => Promise.reject(new Error('')), 'connection.notConnected', ''],
  ])('reports %s', async (_name, answer, key, detail) => {
    const failing = setup((req) => (req.url === 'http://old:9200' ? jsonResponse(200, root('1.0.0')) : answer()));
    await failing.connection.connect('http://old:9200');
    expect(await failing.connection.connect('es:9299/')).toBe(false);
    expect(failing.connection.$state).toMatchObject({
      status: 'error',
      errorKey: key,
      errorDetail: detail || null,
      version: null,
      product: null,
      clusterName: null,
      host: 'http://es:9299',
    });
    expect(failing.connection.statusClass).toBe('error');
    expect(failing.reset).toHaveBeenCalledTimes(1);
    expect(failing.loadIndexes).toHaveBeenCalledTimes(1);
    expect(await failing.storage.get('last_host')).toBe('http://old:9200');
  });

  it('refuses a blank host at once, even while an attempt runs', async () => {
    const gate = gatedHandler();
    const { http, connection } = setup(gate.handler);
    const running = connection.connect('es:9200');
    expect(await connection.connect('   ')).toBe(false);
    expect(connection.$state).toMatchObject({ status: 'error', errorKey: 'connection.pleaseSetHost', errorDetail: null });
    gate.release(jsonResponse(200, root('2.0.0')));
    expect(await running).toBe(true);
    expect(http.requests).toHaveLength(1);
  });

  it('shares one probe between calls for its host; a connect for another host gives that probe up', async () => {
    const gate = gatedHandler();
    const { http, connection, reset } = setup(gate.handler);
    const first = connection.connect('es:9200');
    const second = connection.connect('http://es:9200/', { force: true });
    await vi.waitFor(() => expect(gate.pending()).toBe(1));
    const other = connection.connect('other:9200', { force: true });
    const ready = connection.whenReady();
    await vi.waitFor(() => expect(gate.pending()).toBe(2));
    expect(await Promise.all([first, second])).toEqual([false, false]);
    expect(connection.$state).toMatchObject({ status: 'connecting', host: 'http://other:9200' });
    // The given-up probe's late answer changes nothing.
    gate.release(jsonResponse(200, root('2.0.0')));
    await Promise.resolve();
    expect(connection.$state).toMatchObject({ status: 'connecting', host: 'http://other:9200', version: null });
    gate.release(jsonResponse(200, root('2.1.0')));
    expect(await Promise.all([other, ready])).toEqual([true, undefined]);
    expect(http.requests.map((r) => r.url)).toEqual(['http://es:9200', 'http://other:9200']);
    expect(connection.$state).toMatchObject({ status: 'connected', host: 'http://other:9200', version: '2.1.0' });
    expect(reset).not.toHaveBeenCalled();
  });

  it('lets whenReady, asked right after a connect, see the outcome of that connect', async () => {
    const { connection } = setup();
    void connection.connect('es:9200');
    await connection.whenReady();
    expect(connection.status).toBe('connected');
  });

  it('gives up a probe that has no answer after 30 seconds, and connects again afterwards', async () => {
    vi.useFakeTimers();
    try {
      const gate = gatedHandler();
      const { connection, reset } = setup(gate.handler);
      const silent = connection.connect('silent:9200');
      await vi.advanceTimersByTimeAsync(PROBE_DEADLINE_MS - 1);
      expect(connection.status).toBe('connecting');
      await vi.advanceTimersByTimeAsync(1);
      expect(await silent).toBe(false);
      expect(connection.$state).toMatchObject({ status: 'error', errorKey: 'connection.notConnected', errorDetail: 'No answer within 30 seconds' });
      expect(reset).toHaveBeenCalledTimes(1);
      const again = connection.connect('silent:9200');
      await vi.waitFor(() => expect(gate.pending()).toBe(2));
      gate.release(jsonResponse(200, root('0.0.1')));
      gate.release(jsonResponse(200, root('2.0.0')));
      expect(await again).toBe(true);
      expect(connection.version).toBe('2.0.0');
    } finally {
      vi.useRealTimers();
    }
  });

  it('hands the probe a signal that is aborted when the probe is given up', async () => {
    const gate = gatedHandler();
    const { http, connection } = setup(gate.handler);
    void connection.connect('first:9200');
    await vi.waitFor(() => expect(gate.pending()).toBe(1));
    const signal = (http.requests[0] as { signal?: AbortSignal }).signal;
    expect(signal?.aborted).toBe(false);
    void connection.connect('second:9200');
    await vi.waitFor(() => expect(signal?.aborted).toBe(true));
  });

  it('skips the probe when already connected with the same credentials', async () => {
    const { http, connection, loadIndexes } = setup();
    connection.auth = { ...NO_AUTH, type: 'basic', username: 'admin', password: 'one' };
    await connection.connect('es:9200');
    expect(await connection.connect('http://es:9200/')).toBe(true);
    expect(http.requests).toHaveLength(1);
    expect(loadIndexes).toHaveBeenCalledTimes(2);

    connection.auth.password = 'two';
    await connection.connect('es:9200');
    expect(http.requests).toHaveLength(2);
    expect(http.requests[1].headers).toEqual({ Authorization: `Basic ${btoa('admin:two')}` });

    await connection.connect('es:9200', { force: true });
    expect(http.requests).toHaveLength(3);
    expect(onHostConnected).toHaveBeenCalledTimes(1);
  });

  it('keeps the previous version while switching hosts, and clears it when reconnecting the same host', async () => {
    const gate = gatedHandler();
    const { connection } = setup(gate.handler);
    const first = connection.connect('a:9200');
    gate.release(jsonResponse(200, root('1.0.0')));
    await first;

    const switching = connection.connect('b:9200');
    await gate.sent();
    expect(connection.$state).toMatchObject({ status: 'connecting', version: '1.0.0', product: 'opensearch', host: 'http://b:9200' });
    expect(connection.statusClass).toBe('success');
    gate.release(jsonResponse(200, root('2.0.0', 'elasticsearch')));
    await switching;
    expect(connection.$state).toMatchObject({ version: '2.0.0', product: 'elasticsearch' });
    expect(vi.mocked(onHostConnected).mock.calls).toEqual([[null], ['http://a:9200']]);

    const again = connection.connect('b:9200', { force: true });
    await gate.sent();
    expect(connection.$state).toMatchObject({ status: 'connecting', version: null, product: null });
    expect(connection.statusClass).toBe(null);
    gate.release(jsonResponse(200, root('2.0.1')));
    await again;
    expect(onHostConnected).toHaveBeenCalledTimes(2);

    const failing = connection.connect('c:9200');
    expect(connection.version).toBe('2.0.1');
    gate.release(jsonResponse(503, ''));
    await failing;
    expect(connection.$state).toMatchObject({ status: 'error', version: null, product: null, errorDetail: 'HTTP 503' });
  });

  it('connects to a host asked for while the previous connect still loads its catalog, once that load ends', async () => {
    const gate = gatedHandler();
    const { connection, http, loadIndexes } = setup(gate.handler);
    let catalogLoaded!: () => void;
    loadIndexes.mockImplementationOnce(() => new Promise<void>((resolve) => (catalogLoaded = resolve)));
    const first = connection.connect('a:9200');
    gate.release(jsonResponse(200, root('1.0.0')));
    await vi.waitFor(() => expect(loadIndexes).toHaveBeenCalledTimes(1));
    expect(connection.status).toBe('connected');
    // The bar shows the cluster, and says that what follows the connect still runs.
    expect(connection.settling).toBe(true);

    const second = connection.connect('b:9200');
    await new Promise((resolve) => setTimeout(resolve, 0));
    const sameAgain = connection.connect('a:9200');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(gate.pending()).toBe(0);
    catalogLoaded();
    expect(await first).toBe(true);
    expect(await sameAgain).toBe(true);
    await vi.waitFor(() => expect(gate.pending()).toBe(1));
    gate.release(jsonResponse(200, root('2.0.0')));
    expect(await second).toBe(true);
    expect(http.requests.map((r) => r.url)).toEqual(['http://a:9200', 'http://b:9200']);
    expect(connection.$state).toMatchObject({ status: 'connected', host: 'http://b:9200', version: '2.0.0' });
    expect(connection.settling).toBe(false);
  });

  it.each([
    ['saving the last host', 'storage'],
    ['loading the index catalog', 'catalog'],
    ['the history hook', 'history'],
  ])('fails the attempt when %s fails', async (_name, where) => {
    const { connection, storage, loadIndexes, reset } = setup();
    if (where === 'storage') vi.spyOn(storage, 'set').mockRejectedValueOnce(new Error('quota exceeded'));
    if (where === 'catalog') loadIndexes.mockRejectedValueOnce(new Error('HTTP 401 Unauthorized'));
    if (where === 'history') vi.mocked(onHostConnected).mockRejectedValueOnce('quota exceeded');
    expect(await connection.connect('es:9200')).toBe(false);
    expect(connection.$state).toMatchObject({
      status: 'error',
      version: null,
      errorKey: where === 'catalog' ? 'connection.authFailed' : 'connection.notConnected',
    });
    expect(reset).toHaveBeenCalledTimes(1);
    expect(connection.settling).toBe(false);
    // nothing counts as connected afterwards: the next connect probes again
    await connection.connect('es:9200');
    expect(connection.status).toBe('connected');
  });

  type Connection = ReturnType<typeof useConnectionStore>;
  it.each<[string, (c: Connection) => Promise<unknown>, Partial<Connection['$state']>]>([
    ['no host', (c) => c.connect('  '), { status: 'error', errorKey: 'connection.pleaseSetHost', errorDetail: null }],
    ['a host that does not answer', (c) => c.connect('down:9200'), { status: 'error', errorKey: 'connection.notConnected', errorDetail: 'Connection refused' }],
    ['refused credentials', (c) => c.connect('locked:9200'), { status: 'error', errorKey: 'connection.authFailed', errorDetail: 'HTTP 401 Unauthorized' }],
    ['cleared credentials', (c) => c.clearAuthCredentials(), { status: 'idle', errorKey: null, errorDetail: null }],
    ['a plain reset', async (c) => c.resetConnectionState(), { status: 'idle', errorKey: null, errorDetail: null }],
  ])('after %s nothing of the last cluster is left', async (_name, end, expected) => {
    const { http, connection } = setup((req) => {
      if (req.url === 'http://down:9200') return Promise.reject(new Error('Connection refused'));
      if (req.url === 'http://locked:9200') return jsonResponse(401, '');
      return jsonResponse(200, root('2.19.6'));
    });
    await connection.connect('es:9200');
    expect(connection.clusterName).toBe('cluster-2.19.6');
    await end(connection);
    expect(connection.$state).toMatchObject({ ...expected, version: null, product: null, clusterName: null });
    expect(connection.statusClass).toBe(expected.status === 'error' ? 'error' : null);
    // The connection itself is forgotten too: connecting to the same host again probes it.
    const probes = http.requests.length;
    expect(await connection.connect('es:9200')).toBe(true);
    expect(http.requests.length).toBe(probes + 1);
  });

  it('resets the connection but keeps the host and the fields', async () => {
    const { connection } = setup();
    connection.auth = { ...NO_AUTH, type: 'apiKey', apiKeyId: 'id' };
    await connection.connect('es:9200');
    connection.resetConnectionState();
    expect(connection.$state).toMatchObject({ status: 'idle', version: null, host: 'http://es:9200', auth: { type: 'apiKey', apiKeyId: 'id' } });
  });
});

describe('credentials', () => {
  const HOST = 'http://127.0.0.1:9200';
  const vaultRecord = (value: unknown) => ({ [credentialRecordName(HOST)]: JSON.stringify(value) });

  it.each([
    ['api key in the vault', vaultRecord({ authType: 'apiKey', apiKeyId: 'id', apiKey: 'k' }), {}, { type: 'apiKey', apiKeyId: 'id', apiKey: 'k', username: '', password: '' }],
    ['basic in the legacy map', {}, { host_credentials: { [HOST]: { username: 'old', password: 'pw' } } }, { type: 'basic', username: 'old', password: 'pw', apiKeyId: '', apiKey: '' }],
  ])('fills the fields from %s', async (_name, vaultRecords, initial, fields) => {
    const { connection } = setup(undefined, initial, vaultRecords);
    connection.auth = { ...NO_AUTH, apiKeyId: 'typed', username: 'typed' };
    await connection.applyCredentialsForHost('localhost:9200');
    expect(connection.auth).toEqual(fields);
  });


  it.each<[string, (c: ReturnType<typeof useConnectionStore>) => Promise<unknown>]>([
    ['clearing the credentials', (c) => c.clearAuthCredentials()],
    ['choosing a host without saved credentials', (c) => c.applyCredentialsForHost('other:9200')],
    ['resetting the fields', async (c) => c.resetAuthFields()],
  ])('%s returns to no authentication, and requests go without credentials', async (_name, reset) => {
    const { http, connection } = setup();
    connection.host = 'es:9200';
    await connection.settleHost();
    connection.auth = { type: 'basic', username: 'u', password: 'p', apiKeyId: 'id', apiKey: 'k' };
    await reset(connection);
    expect([connection.auth, connection.authSettings]).toEqual([NO_AUTH, NO_AUTH]);
    await connection.authenticatedHttp.request({ url: 'http://es:9200/_cat' });
    expect(http.requests.at(-1)!.headers).toEqual({});
  });

  it('restores the last host with its saved credentials', async () => {
    const { http, connection } = setup(undefined, { last_host: HOST }, vaultRecord({ authType: 'basic', username: 'admin', password: 'pw' }));
    await connection.restoreLastHost();
    expect(connection.status).toBe('connected');
    expect(http.requests.map(({ url, method, headers }) => ({ url, method, headers }))).toEqual([
      { url: HOST, method: 'GET', headers: { Authorization: `Basic ${btoa('admin:pw')}` } },
    ]);
  });

  it.each([['missing', {}], ['not a text', { last_host: 9200 }]])('does nothing when the last host is %s', async (_n, initial) => {
    const { http, connection } = setup(undefined, initial);
    await connection.restoreLastHost();
    expect([connection.status, http.requests.length]).toEqual(['idle', 0]);
  });

  it.each<[string, Partial<AuthSettings>, boolean]>([
    ['none', { type: 'none', username: 'u' }, false],
    ['basic without user name', { type: 'basic', username: ' ', password: 'p' }, false],
    ['api key without secret', { type: 'apiKey', apiKeyId: 'id', apiKey: ' ' }, false],
    ['basic with empty password', { type: 'basic', username: ' u ', password: '' }, true],
    ['api key', { type: 'apiKey', apiKeyId: 'id', apiKey: ' k ' }, true],
  ])('saveAuthCredentials with %s', async (_name, fields, saved) => {
    const { connection, vault } = setup();
    connection.auth = { ...NO_AUTH, ...fields };
    expect(await connection.saveAuthCredentials('localhost:9200')).toBe(saved);
    expect(vault.records.size).toBe(saved ? 1 : 0);
  });

  it('saves and clears through the vault, forgetting the legacy entry, and never leaks secrets', async () => {
    const warn = vi.spyOn(console, 'warn');
    const log = vi.spyOn(console, 'log');
    const { connection, vault, storage } = setup(undefined, { host_credentials: { [HOST]: { username: 'old', password: 'old-secret' } } });
    connection.host = 'localhost:9200';
    await connection.applyCredentialsForHost(connection.host);
    connection.auth.password = 'new-secret';
    expect(await connection.saveAuthCredentials()).toBe(true);
    await connection.connect();
    expect(JSON.parse(vault.records.get(credentialRecordName(HOST))!)).toEqual({ authType: 'basic', username: 'old', password: 'new-secret' });
    expect(await storage.get('host_credentials')).toEqual({});
    expect([...storage.texts.values()].join()).not.toContain('new-secret');

    await connection.clearAuthCredentials();
    expect(vault.records.size).toBe(0);
    expect(connection.$state).toMatchObject({ auth: NO_AUTH, status: 'idle', version: null });
    const logged = JSON.stringify([...warn.mock.calls, ...log.mock.calls]);
    expect(logged).not.toContain('secret');
  });

  it('says so when the credential store cannot be written', async () => {
    const { connection, vault } = setup();
    vault.write = () => Promise.reject(new Error('The name org.freedesktop.secrets was not provided'));
    vault.remove = () => Promise.reject(new Error('locked'));
    connection.auth = { ...NO_AUTH, type: 'basic', username: 'u', password: 'topsecret' };
    expect(await connection.saveAuthCredentials('es:9200')).toBe(false);
    expect(connection.credentialsErrorKey).toBe(CREDENTIALS_NOT_SAVED);
    await connection.clearAuthCredentials('es:9200');
    expect(connection.credentialsErrorKey).toBe('connection.credentialsNotRemoved');
    expect(connection.auth.type).toBe('none');
  });

  it('forgets a credential-store message when another host is typed, not when the same host is normalised', async () => {
    const { connection, vault } = setup();
    vault.write = () => Promise.reject(new Error('locked'));
    connection.host = 'localhost:9200';
    connection.auth = { ...NO_AUTH, type: 'basic', username: 'u' };
    expect(await connection.saveAuthCredentials()).toBe(false);
    await connection.connect(undefined, { force: true });
    expect([connection.host, connection.credentialsErrorKey]).toEqual(['http://127.0.0.1:9200', CREDENTIALS_NOT_SAVED]);
    connection.host = 'http://other:9200';
    await Promise.resolve();
    expect(connection.credentialsErrorKey).toBeNull();
  });
});

describe('credentials belong to their host', () => {
  const A = 'http://a:9200';
  const B = 'http://b:9200';
  const basicA = { Authorization: `Basic ${btoa('alice:a-secret')}` };
  const keyB = { Authorization: `ApiKey ${btoa('b-id:b-secret')}` };
  const saved = {
    [credentialRecordName(A)]: JSON.stringify({ authType: 'basic', username: 'alice', password: 'a-secret' }),
    [credentialRecordName(B)]: JSON.stringify({ authType: 'apiKey', apiKeyId: 'b-id', apiKey: 'b-secret' }),
  };
  type Connection = ReturnType<typeof useConnectionStore>;

  /** The headers of every request to a host, the probe and a request of another view alike. */
  async function headersSentTo(http: { requests: HttpRequest[] }, connection: Connection, host: string) {
    await connection.authenticatedHttp.request({ url: `${host}/_alias` });
    return http.requests.filter((r) => r.url === host || r.url.startsWith(`${host}/`)).map((r) => r.headers);
  }

  // Each path starts connected to the first host with its own credentials.
  it.each<[string, string, (c: Connection, to: string) => Promise<unknown>]>([
    ['Enter or Connect on a typed host', A, (c, to) => ((c.host = to.replace('http://', '')), c.connect())],
    ['Enter or Connect on a typed host', B, (c, to) => ((c.host = to), c.connect())],
    ['a connect to a host text', A, (c, to) => c.connect(to)],
    ['leaving the host field, then Connect', B, async (c, to) => ((c.host = to), await c.settleHost(), await c.connect())],
    ['the start-up restore', B, async (c, to) => {
      await getPlatformContext().storage.set('last_host', to);
      await c.restoreLastHost();
    }],
    ['a host without saved credentials', 'http://c:9200', (c, to) => c.connect(to)],
  ])('%s sends only the credentials of %s', async (_path, to, go) => {
    const { http, connection } = setup(undefined, {}, saved);
    const from = to === A ? B : A;
    await connection.connect(from);
    http.requests.length = 0;
    await go(connection, to);
    expect(connection.$state).toMatchObject({ status: 'connected', host: to });
    const own = to === A ? basicA : to === B ? keyB : {};
    expect(await headersSentTo(http, connection, to)).toEqual([own, own]);
  });

  it('makes the first connect of a session carry the typed host its saved credentials', async () => {
    const { http, connection } = setup(undefined, { last_host: 'http://c:9200' }, saved);
    await connection.restoreLastHost();
    connection.host = 'a:9200';
    await connection.connect();
    expect(http.requests.filter((r) => r.url === A).map((r) => r.headers)).toEqual([basicA]);
  });

  it('keeps fields typed for a host without saved credentials with that host', async () => {
    const { http, connection } = setup(undefined, {}, saved);
    const C = 'http://c:9200';
    connection.host = C;
    await connection.settleHost();
    connection.setAuthType('basic');
    connection.auth.username = 'carol';
    connection.auth.password = 'c-typed';
    const typed = { Authorization: `Basic ${btoa('carol:c-typed')}` };
    await connection.connect();
    await connection.connect(A);
    await connection.connect('http://d:9200');
    expect(connection.auth).toEqual(NO_AUTH);
    await connection.connect(C);
    expect(connection.auth).toMatchObject({ username: 'carol', password: 'c-typed' });
    expect(http.requests.map((r) => [r.url, r.headers])).toEqual([
      [C, typed],
      [A, basicA],
      ['http://d:9200', {}],
      [C, typed],
    ]);
  });

  it('refuses to save the fields of one host for another', async () => {
    const { connection, vault } = setup();
    await connection.connect('a:9200');
    connection.setAuthType('basic');
    connection.auth.username = 'alice';
    expect(await connection.saveAuthCredentials('b:9200')).toBe(false);
    expect(await connection.saveAuthCredentials()).toBe(true);
    expect([...vault.records.keys()]).toEqual([credentialRecordName(A)]);
  });
});

describe('a password written into the host text', () => {
  const HOST = 'http://es:9281';
  const sent = { Authorization: `Basic ${btoa('zentavo:p@ss w')}` };

  it('becomes the saved Basic credentials of that host and is kept nowhere else', async () => {
    const { http, connection, vault, storage } = setup();
    connection.host = 'http://zentavo:p%40ss%20w@es:9281/';
    await connection.connect();
    expect(connection.$state).toMatchObject({ status: 'connected', host: HOST, auth: { type: 'basic', username: 'zentavo', password: 'p@ss w' } });
    expect(http.requests.map((r) => [r.url, r.headers])).toEqual([[HOST, sent]]);
    expect(JSON.parse(vault.records.get(credentialRecordName(HOST))!)).toEqual({ authType: 'basic', username: 'zentavo', password: 'p@ss w' });
    expect(await storage.get('last_host')).toBe(HOST);
    expect([...storage.texts.values()].join()).not.toMatch(/p%40ss|p@ss|zentavo/);
  });

  it('is taken out when the field is left, also when the credential store refuses it', async () => {
    const { connection, vault } = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vault.write = () => Promise.reject(new Error('locked'));
    connection.host = 'zentavo:p@ss w@es:9281';
    await connection.settleHost();
    expect(connection.host).toBe('es:9281');
    expect(connection.$state).toMatchObject({ credentialsErrorKey: CREDENTIALS_NOT_SAVED, auth: { username: 'zentavo', password: 'p@ss w' } });
    expect(vault.records.size).toBe(0);
  });

  it('leaves a last host stored by an earlier version', async () => {
    const { http, connection, storage } = setup(undefined, { last_host: 'http://zentavo:p@ss w@es:9281' });
    await connection.restoreLastHost();
    expect(await storage.get('last_host')).toBe(HOST);
    expect(http.requests.map((r) => [r.url, r.headers])).toEqual([[HOST, sent]]);
  });
});
