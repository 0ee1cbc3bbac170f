import { describe, expect, it } from 'vitest';
import { hostOverlayText, placeGroupFlyout, placeServersMenu, pointerIndex, statusTexts, type StatusState } from './serverBarModel';

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);
const state = (s: Partial<StatusState>): StatusState => ({ status: 'idle', version: null, product: null, errorKey: null, errorDetail: null, ...s });

describe('statusTexts', () => {
  const version = (product: string, v: string) => `connection.version ${JSON.stringify({ product, version: v })}`;
  it.each<[string, Partial<StatusState>, string, string]>([
    ['idle', {}, '', ''],
    ['connected without a version', { status: 'connected' }, '', ''],
    ['connecting', { status: 'connecting' }, 'connection.connecting', 'connection.connecting'],
    ['connecting while switching', { status: 'connecting', version: '2.1', product: 'opensearch' }, version('OpenSearch', '2.1'), version('OpenSearch', '2.1')],
    ['connected to OpenSearch', { status: 'connected', version: '2.19.6', product: 'opensearch' }, version('OpenSearch', '2.19.6'), 'OS 2.19.6'],
    ['connected without a product', { status: 'connected', version: '8.1.0' }, version('Elasticsearch', '8.1.0'), 'ES 8.1.0'],
    ['error key only', { status: 'error', errorKey: 'connection.pleaseSetHost' }, 'connection.pleaseSetHost', 'connection.pleaseSetHost'],
    ['bare error', { status: 'error' }, 'connection.notConnected', 'connection.notConnected'],
  ])('%s', (_name, s, full, short) => {
    expect(statusTexts(state(s), t)).toEqual({ full, short });
  });
});

describe('the status of a failed connect says what to do, then the failure', () => {
  const failed = (errorKey: StatusState['errorKey'], errorDetail: string | null) => statusTexts(state({ status: 'error', errorKey, errorDetail }), t);
  const withDetail = (advice: string, detail: string) => `connection.errorWithDetail ${JSON.stringify({ advice, detail })}`;
  it.each<[string, StatusState['errorKey'], string, string]>([
    ['refused credentials', 'connection.authFailed', 'HTTP 401 Unauthorized', 'connection.advice.authFailed'],
    ['a proxy saying unauthorized', 'connection.authFailed', 'HTTP 502: upstream said Unauthorized', 'connection.advice.authFailed'],
    ['an unknown name', 'connection.notConnected', "Couldn't resolve host name: Could not resolve host: nohost.invalid", 'connection.advice.hostNotFound'],
    ['a refused connection', 'connection.notConnected', 'Failed to connect to 127.0.0.1 port 1 after 0 ms: Could not connect to server', 'connection.advice.refused'],
    ['a refused connection in older words', 'connection.notConnected', 'Connection refused', 'connection.advice.refused'],
    ['an untrusted certificate', 'connection.notConnected', 'SSL peer certificate or SSH remote key was not OK', 'connection.advice.tls'],
    ['a TLS handshake failure', 'connection.notConnected', 'TLS connect error: error:0A000410:SSL routines::sslv3 alert handshake failure', 'connection.advice.tls'],
    ['the probe deadline', 'connection.notConnected', 'No answer within 30 seconds', 'connection.advice.timeout'],
    ['a transfer that stalled', 'connection.notConnected', 'Operation timed out after 60000 milliseconds with 0 bytes received', 'connection.advice.timeout'],
    ['an answer that is no cluster', 'connection.notConnected', 'Invalid cluster response', 'connection.advice.notACluster'],
    ['anything else', 'connection.notConnected', 'HTTP 403 Forbidden', 'connection.notConnected'],
  ])('%s', (_name, errorKey, detail, advice) => {
    expect(failed(errorKey, detail)).toEqual({ full: withDetail(advice, detail), short: advice });
  });
});

describe('bar helpers', () => {
  it.each([
    ['http://127.0.0.1:9200', '127.0.0.1:9200'],
    ['  HTTPS://es.example.com  ', 'es.example.com'],
    ['127.0.0.1:9200', null],
    ['ftp://x', null],
    ['', null],
  ])('overlay of %j is %j', (host, overlay) => {
    expect(hostOverlayText(host)).toBe(overlay);
  });

  it.each([
    ['right-aligned under the toggle', { toggleRight: 700, toggleBottom: 40.6, menuWidth: 0, menuHeight: 0 }, { left: 420, top: 45 }],
    ['kept off the left edge', { toggleRight: 100, toggleBottom: 40, menuWidth: 280, menuHeight: 300 }, { left: 8, top: 44 }],
    ['kept off the right edge', { toggleRight: 1100, toggleBottom: 40, menuWidth: 280, menuHeight: 300 }, { left: 736, top: 44 }],
    ['moved up when too tall', { toggleRight: 700, toggleBottom: 500, menuWidth: 280, menuHeight: 400 }, { left: 420, top: 360 }],
    ['never above 8', { toggleRight: 700, toggleBottom: 500, menuWidth: 280, menuHeight: 900 }, { left: 420, top: 8 }],
  ])('servers menu %s', (_name, p, expected) => {
    expect(placeServersMenu({ ...p, windowWidth: 1024, windowHeight: 768 })).toEqual(expected);
  });

  it.each([
    ['right of the row', { rowLeft: 100, rowRight: 380, rowTop: 50, windowHeight: 768 }, { left: 384, top: 50 }],
    ['left of the row near the right edge', { rowLeft: 700, rowRight: 980, rowTop: 50, windowHeight: 768 }, { left: 436, top: 50 }],
    ['moved up near the bottom', { rowLeft: 100, rowRight: 380, rowTop: 600, windowHeight: 768 }, { left: 384, top: 360 }],
    ['small window', { rowLeft: 100, rowRight: 380, rowTop: 100, windowHeight: 300 }, { left: 384, top: 8 }],
  ])('group flyout %s', (_name, p, expected) => {
    expect(placeGroupFlyout({ ...p, windowWidth: 1024 })).toEqual(expected);
  });

  it.each([
    [5, 0],
    [10, 1],
    [25, 1],
    [60, 3],
  ])('pointer at %i drops at %i', (y, index) => {
    expect(pointerIndex([10, 30, 50], y)).toBe(index);
  });
});
