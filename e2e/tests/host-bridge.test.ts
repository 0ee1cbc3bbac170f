// The host's operations, called from the real page the way the interface calls them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import zlib from 'node:zlib';
import type http from 'node:http';
import {
  callBridge,
  callBridgeOnClick,
  freePort,
  httpManyThroughBridge,
  httpThroughBridge,
  installUrlHandler,
  launchApp,
  memoryOf,
  postRawMessage,
  readBody,
  sleep,
  startHttpServer,
  startHttpsServer,
  waitFor,
  type App,
  type BridgeResponse,
  type TestServer,
  type UrlHandler,
} from '../lib/index.js';

const MiB = 1024 * 1024;
const CHUNK_LIMIT = MiB; // the most data one BodyChunk carries

const sha256 = (bytes: Buffer) => crypto.createHash('sha256').update(bytes).digest('hex');

// Fixed bodies by size, random content so that a dropped or repeated piece cannot go unnoticed.
const bodies = new Map<number, Buffer>();
const bodyOf = (size: number) => {
  let body = bodies.get(size);
  if (!body) bodies.set(size, (body = crypto.randomBytes(size)));
  return body;
};

// Not valid UTF-8 in several ways: lone continuation, overlong, truncated sequence, surrogate, 0xFF.
const INVALID_UTF8 = Buffer.from([0x7b, 0x22, 0x80, 0xc0, 0xaf, 0xe2, 0x82, 0xed, 0xa0, 0x80, 0xff, 0xfe, 0x00, 0x22, 0x7d]);

interface Seen {
  method: string;
  url: string;
  rawHeaders: string[];
  body: Buffer;
}

function testServerHandler(seen: Seen[]): http.RequestListener {
  return async (req, res) => {
    const body = await readBody(req);
    seen.push({ method: req.method ?? '', url: req.url ?? '', rawHeaders: req.rawHeaders, body });
    const url = new URL(req.url ?? '/', 'http://x');
    const route = url.pathname;
    if (route === '/echo') {
      const text = JSON.stringify({ method: req.method, body: body.toString('utf8') });
      res.writeHead(201, 'Made It', { 'Content-Type': 'application/json', 'X-Reply': 'yes', 'Content-Length': Buffer.byteLength(text) });
      res.end(req.method === 'HEAD' ? undefined : text);
    } else if (route.startsWith('/status/')) {
      res.writeHead(Number(route.slice('/status/'.length)));
      res.end();
    } else if (route === '/redirect') {
      res.writeHead(302, { Location: '/hop' });
      res.end();
    } else if (route === '/hop') {
      res.writeHead(301, { Location: '/final?from=hop' });
      res.end();
    } else if (route === '/final') {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end('arrived');
    } else if (route === '/loop') {
      res.writeHead(302, { Location: '/loop' });
      res.end();
    } else if (route.startsWith('/bytes/')) {
      const data = bodyOf(Number(route.slice('/bytes/'.length)));
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': data.length });
      res.end(data);
    } else if (route === '/invalid-utf8') {
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(INVALID_UTF8);
    } else if (route === '/gzip') {
      const text = JSON.stringify({ compressed: true, filler: 'x'.repeat(4000) });
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Encoding': 'gzip' });
      res.end(zlib.gzipSync(text));
    } else if (route === '/reset') {
      // Announce 1 MiB, send a little, then reset the connection.
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': MiB });
      res.write(Buffer.alloc(64 * 1024, 7));
      setTimeout(() => req.socket.resetAndDestroy(), 200);
    } else if (route === '/slow') {
      setTimeout(() => res.end(url.searchParams.get('id') ?? ''), Number(url.searchParams.get('ms') ?? 1000));
    } else if (route === '/bomb-br') {
      // 64 MiB of zeros in a few bytes.
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Encoding': 'br' });
      res.end(BROTLI_BOMB);
    } else if (route === '/silent') {
      // Accepts and never answers.
    } else {
      res.writeHead(404);
      res.end('not found');
    }
  };
}

const BROTLI_BOMB = zlib.brotliCompressSync(Buffer.alloc(64 * MiB));

const expectOk = (r: BridgeResponse) => {
  assert.ok(r.ok, `the exchange failed: ${JSON.stringify(r)}`);
  return r;
};

/**
 * Every chunk carries data and marker 0 except the last, which carries marker 1: with the body's
 * last bytes, or alone when they came in the chunk before.
 */
function assertWellFramed(r: Extract<BridgeResponse, { ok: true }>) {
  assert.ok(r.chunks.length > 0, 'no chunk read');
  const [lastLength, lastMarker] = r.chunks.at(-1)!;
  assert.equal(lastMarker, 1, 'the body must end with marker 1');
  assert.ok(lastLength <= CHUNK_LIMIT, `last chunk of ${lastLength} bytes`);
  assert.ok(lastLength > 0 || r.chunks.length === 1 || r.chunks.at(-2)![1] === 0, 'an end alone follows a data chunk');
  for (const [length, marker] of r.chunks.slice(0, -1)) {
    assert.equal(marker, 0);
    assert.ok(length > 0 && length <= CHUNK_LIMIT, `chunk of ${length} bytes`);
  }
}

function assertFailedWithText(result: { ok: boolean; error?: string }, what: string) {
  assert.equal(result.ok, false, `${what} must fail`);
  assert.equal(typeof result.error, 'string', `${what}: error text`);
  assert.ok(result.error && result.error.trim().length > 0 && !/^\[object /.test(result.error), `${what}: readable error text, got ${JSON.stringify(result.error)}`);
}

describe('host bridge', () => {
  let app: App;
  let server: TestServer;
  let tlsServer: TestServer;
  let handler: UrlHandler;
  const seen: Seen[] = [];

  before(async () => {
    server = await startHttpServer(testServerHandler(seen));
    tlsServer = await startHttpsServer((_req, res) => res.end('should never be read'));
    app = await launchApp({
      prepare: async (dirs) => {
        handler = await installUrlHandler(dirs, ['http', 'https']);
      },
    });
  });
  after(async () => {
    await app?.close();
    await server?.close();
    await tlsServer?.close();
  });

  /** After a failure the host must still serve the next call. */
  async function assertStillServing() {
    const r = expectOk(await httpThroughBridge(app.browser, { url: `${server.url}/final` }));
    assert.equal(r.body.toString(), 'arrived');
  }

  describe('entry page', () => {
    test('has the document attributes the interface relies on', async () => {
      const page = (await app.browser.execute(`return {
        origin: location.origin, href: location.href, secure: isSecureContext,
        lang: document.documentElement.lang,
        htmlClasses: [...document.documentElement.classList],
        translate: document.documentElement.getAttribute('translate'),
        bodyClasses: [...document.body.classList],
        googleMeta: document.querySelector('meta[name="google"]')?.getAttribute('content') ?? null,
        title: document.title,
        mounts: document.querySelectorAll('#app').length,
        moduleScripts: [...document.querySelectorAll('script[type="module"]')].map((s) => s.getAttribute('src')),
        styleSheets: [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href')),
      }`)) as Record<string, unknown>;
      assert.match(String(page.href), /^zentavo:\/\/app\//);
      assert.equal(page.secure, true);
      assert.equal(page.lang, 'en');
      assert.ok((page.htmlClasses as string[]).includes('notranslate'));
      assert.equal(page.translate, 'no');
      assert.ok((page.bodyClasses as string[]).includes('notranslate'));
      assert.equal(page.googleMeta, 'notranslate');
      assert.equal(page.title, 'Zentavo');
      assert.equal(page.mounts, 1);
      assert.equal((page.moduleScripts as string[]).length, 1);
      assert.ok((page.styleSheets as string[]).length >= 1);
    });

    test('every path of the origin is answered, unknown ones with the entry page', async () => {
      const served = (await app.browser.execute(`return (async () => {
        const get = async (p) => { const r = await fetch(p); const t = await r.text();
          return { path: p, status: r.status, type: r.headers.get('content-type') || '', isEntry: t.includes('id="app"') }; };
        const script = document.querySelector('script[type="module"]').getAttribute('src');
        const sheet = document.querySelector('link[rel="stylesheet"]').getAttribute('href');
        const sheetParsed = [...document.styleSheets].some((s) => { try { return s.cssRules.length > 0; } catch { return false; } });
        return { contentType: document.contentType, sheetParsed,
          list: await Promise.all([get('/'), get('/index.html'), get('/some/in-app/route'), get('/settings'), get(script), get(sheet)]) };
      })()`)) as { contentType: string; sheetParsed: boolean; list: Array<{ path: string; status: number; type: string; isEntry: boolean }> };
      assert.equal(served.contentType, 'text/html');
      assert.ok(served.sheetParsed, 'the style sheet was served as CSS');
      const [script, sheet] = served.list.slice(-2);
      for (const page of served.list.slice(0, -2)) {
        assert.equal(page.status, 200, page.path);
        assert.ok(page.isEntry, `${page.path} serves the entry page`);
        if (page.type) assert.match(page.type, /^text\/html/, page.path);
      }
      for (const [asset, type] of [[script, /^text\/javascript/], [sheet, /^text\/css/]] as const) {
        assert.equal(asset.status, 200, asset.path);
        assert.ok(!asset.isEntry, `${asset.path} is itself, not the entry page`);
        if (asset.type) assert.match(asset.type, type, asset.path);
      }
    });

    test('navigation away from the origin is refused', async () => {
      const before = seen.length;
      await app.browser.execute(`location.href = arguments[0];`, `${server.url}/final?navigation`);
      await sleep(1500);
      const href = String(await app.browser.execute('return location.href'));
      assert.match(href, /^zentavo:\/\/app\//);
      assert.ok(!seen.slice(before).some((s) => s.url.includes('navigation')), 'the web view must not load the other origin');
    });
  });

  describe('HTTP', () => {
    const methods: Array<{ method: string; body: string | null }> = [
      { method: 'GET', body: null },
      { method: 'POST', body: '{"query":{"match_all":{}},"name":"Zentavo ✓ «ü»"}' },
      { method: 'PUT', body: '{"settings":{"number_of_replicas":0}}' },
      { method: 'DELETE', body: null },
      { method: 'HEAD', body: null },
    ];
    for (const { method, body } of methods) {
      test(`${method} sends its method, headers in order and body, and gets status, reason and headers`, async () => {
        const before = seen.length;
        const r = expectOk(
          await httpThroughBridge(app.browser, {
            method,
            url: `${server.url}/echo?m=${method}`,
            headers: [['X-First', 'one'], ['Content-Type', 'application/json'], ['X-Second', 'two']],
            body,
          }),
        );
        const request = seen.slice(before).find((s) => s.url === `/echo?m=${method}`);
        assert.ok(request, 'the server saw the request');
        assert.equal(request.method, method);
        assert.equal(request.body.toString('utf8'), body ?? '');
        const names = request.rawHeaders.filter((_, i) => i % 2 === 0).map((n) => n.toLowerCase());
        assert.ok(names.indexOf('x-first') >= 0 && names.indexOf('x-first') < names.indexOf('x-second'), `header order: ${names}`);
        assert.equal(r.head.status, 201);
        assert.equal(r.head.statusText, 'Made It');
        assert.equal(r.head.url, `${server.url}/echo?m=${method}`);
        assert.ok(r.head.headers.some(([n, v]) => n.toLowerCase() === 'x-reply' && v === 'yes'), JSON.stringify(r.head.headers));
        assertWellFramed(r);
        if (method === 'HEAD') assert.equal(r.bodyLength, 0);
        else assert.deepEqual(JSON.parse(r.body.toString('utf8')), { method, body: body ?? '' });
      });
    }

    test('a redirect chain is followed and the final URL reported', async () => {
      const r = expectOk(await httpThroughBridge(app.browser, { url: `${server.url}/redirect` }));
      assert.equal(r.head.status, 200);
      assert.equal(r.head.url, `${server.url}/final?from=hop`);
      assert.equal(r.body.toString(), 'arrived');
    });

    test('204 and 304 reach the page without a body read, and their body id is released', async () => {
      for (const status of [204, 304]) {
        const r = expectOk(await httpThroughBridge(app.browser, { url: `${server.url}/status/${status}` }));
        assert.equal(r.head.status, status);
        assert.equal(r.bodyRead, false);
        assertFailedWithText(await callBridge(app.browser, 'httpReadBody', { rid: r.head.rid }), `reading the body of a ${status}`);
      }
    });

    const sizes: Array<[string, number]> = [
      ['an empty body', 0],
      ['a one-byte body', 1],
      ['a body of exactly one chunk', CHUNK_LIMIT],
      ['a body of exactly two chunks', 2 * CHUNK_LIMIT],
      ['a body of a few MB', 5 * MiB + 7],
    ];
    for (const [name, size] of sizes) {
      test(`${name} arrives byte-exact and ends with the end marker, read either way`, async () => {
        for (const readVia of ['fetch', 'message'] as const) {
          const r = expectOk(await httpThroughBridge(app.browser, { url: `${server.url}/bytes/${size}`, digestOnly: size > MiB, readVia }));
          assert.equal(r.bodyLength, size, readVia);
          assert.equal(r.sha256, sha256(bodyOf(size)), readVia);
          assertWellFramed(r);
        }
      });
    }

    test('bytes that are not UTF-8 arrive unchanged', async () => {
      const r = expectOk(await httpThroughBridge(app.browser, { url: `${server.url}/invalid-utf8` }));
      assert.deepEqual([...r.body], [...INVALID_UTF8]);
    });

    test('a compressed response is decoded', async () => {
      const r = expectOk(await httpThroughBridge(app.browser, { url: `${server.url}/gzip`, headers: [['Accept-Encoding', 'gzip']] }));
      assert.equal(JSON.parse(r.body.toString('utf8')).compressed, true);
    });

    test('requests run at the same time, each with its own ids and body', async () => {
      const started = Date.now();
      const results = await httpManyThroughBridge(
        app.browser,
        [1, 2, 3, 4].map((id) => ({ url: `${server.url}/slow?ms=1500&id=${id}` })),
      );
      const took = Date.now() - started;
      assert.deepEqual(results.map((r) => expectOk(r).body.toString()), ['1', '2', '3', '4']);
      const rids = results.map((r) => expectOk(r).head.rid);
      assert.equal(new Set(rids).size, rids.length, 'every body has its own id');
      assert.ok(took < 4500, `4 requests of 1.5 s took ${took} ms: they did not overlap`);
    });

    test('URLs of other schemes are refused; http and https on any port are allowed', async () => {
      for (const url of ['ftp://127.0.0.1/file.txt', 'file:///etc/passwd', 'zentavo://app/index.html', 'javascript:alert(1)', 'not a url']) {
        const r = await httpThroughBridge(app.browser, { url });
        assert.ok(!r.ok && r.stage === 'httpFetch', `${url} must be refused by httpFetch: ${JSON.stringify(r)}`);
        assertFailedWithText(r, url);
      }
      for (const url of ['http://127.0.0.1:9200/', 'https://127.0.0.1:443/_cluster/health?pretty']) {
        const rid = await callBridge<number>(app.browser, 'httpFetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
        assert.ok(rid.ok && Number.isInteger(rid.value), `${url} must be accepted: ${JSON.stringify(rid)}`);
        await callBridge(app.browser, 'httpSend', { rid: rid.value }); // consume it; nothing listens there
      }
    });

    test('network failures fail only their own call, with a text', async () => {
      const closedPort = await freePort();
      const cases: Array<[string, string, 'httpSend' | 'httpReadBody']> = [
        ['a redirect loop', `${server.url}/loop`, 'httpSend'],
        ['an unreachable host', `http://127.0.0.1:${closedPort}/`, 'httpSend'],
        ['an unknown host name', 'http://no-such-host.invalid/', 'httpSend'],
        ['a certificate that does not verify', `${tlsServer.url}/`, 'httpSend'],
        ['a connection reset mid-body', `${server.url}/reset`, 'httpReadBody'],
      ];
      for (const [name, url, stage] of cases) {
        const r = await httpThroughBridge(app.browser, { url });
        assert.ok(!r.ok, `${name} must fail`);
        assert.equal(r.stage, stage, `${name} fails at ${stage}: ${r.error}`);
        assertFailedWithText(r, name);
        await assertStillServing();
      }
    });

    test('request and body ids live exactly as long as their call sequence', async () => {
      const fetchOne = async (url: string) => {
        const rid = await callBridge<number>(app.browser, 'httpFetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
        assert.ok(rid.ok);
        return rid.value;
      };
      // A request id is spent by httpSend.
      const rid = await fetchOne(`${server.url}/final`);
      const head = await callBridge<{ rid: number }>(app.browser, 'httpSend', { rid });
      assert.ok(head.ok);
      assertFailedWithText(await callBridge(app.browser, 'httpSend', { rid }), 'a second httpSend');
      // A body id is spent by the end marker.
      let chunk = await callBridge<Buffer>(app.browser, 'httpReadBody', { rid: head.value.rid });
      while (chunk.ok && chunk.value.at(-1) === 0) chunk = await callBridge<Buffer>(app.browser, 'httpReadBody', { rid: head.value.rid });
      assert.ok(chunk.ok && chunk.value.at(-1) === 1);
      assertFailedWithText(await callBridge(app.browser, 'httpReadBody', { rid: head.value.rid }), 'reading after the end');
      // A cancelled body is gone; cancelling in the middle of a large body leaves the host serving.
      const big = await callBridge<{ rid: number }>(app.browser, 'httpSend', { rid: await fetchOne(`${server.url}/bytes/${5 * MiB + 7}`) });
      assert.ok(big.ok);
      assert.ok((await callBridge(app.browser, 'httpReadBody', { rid: big.value.rid })).ok);
      assert.ok((await callBridge(app.browser, 'httpCancelBody', { rid: big.value.rid })).ok);
      assertFailedWithText(await callBridge(app.browser, 'httpReadBody', { rid: big.value.rid }), 'reading a cancelled body');
      // Ids never handed out.
      for (const unknown of [0, 987654321]) {
        assertFailedWithText(await callBridge(app.browser, 'httpSend', { rid: unknown }), `httpSend(${unknown})`);
        assertFailedWithText(await callBridge(app.browser, 'httpReadBody', { rid: unknown }), `httpReadBody(${unknown})`);
      }
      await assertStillServing();
    });

    test('unread compressed bodies hold no more than the caps in the host', async () => {
      const host = await app.appPid();
      const residentMiB = async () => (await memoryOf([host])).rssKiB / 1024;
      const before = await residentMiB();
      const bodies: number[] = [];
      for (let i = 0; i < 16; i++) {
        const rid = await callBridge<number>(app.browser, 'httpFetch', { clientConfig: { method: 'GET', url: `${server.url}/bomb-br`, headers: [], data: null } });
        assert.ok(rid.ok);
        const head = await callBridge<{ rid: number }>(app.browser, 'httpSend', { rid: rid.value });
        assert.ok(head.ok, JSON.stringify(head));
        bodies.push(head.value.rid);
      }
      // Nobody reads: each transfer decodes up to its share of the caps and waits.
      await sleep(3000);
      const grown = (await residentMiB()) - before;
      process.stdout.write(`[host-bridge] the host grew by ${Math.round(grown)} MiB with 16 unread brotli bombs\n`);
      // 64 MiB of unread bodies in all, plus the decoders' windows; it was 1 GB (16 × 64 MiB).
      assert.ok(grown < 200, `the host grew by ${Math.round(grown)} MiB`);
      for (const rid of bodies) assert.ok((await callBridge(app.browser, 'httpCancelBody', { rid })).ok);
      await assertStillServing();
    });

    test('cancelled requests to a server that never answers stop at once and give their places back', async () => {
      const outcome = (await app.browser.executeAsync(
        `const [url, done] = arguments;
        const call = (op, args) => window.zentavoHost.postMessage({ op, args });
        const fetchOne = () => call('httpFetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
        (async () => {
          // Every place still free (earlier calls of this suite may hold some) is taken.
          const rids = [];
          let refused = 'never refused';
          for (let i = 0; i < 300; i++) {
            const rid = await fetchOne().catch((e) => e);
            if (rid instanceof Error) {
              refused = rid.message;
              break;
            }
            rids.push(rid);
          }
          const sends = rids.map((rid) => call('httpSend', { rid }).then(() => 'answered', (e) => e.message));
          const started = Date.now();
          for (const rid of rids) await call('httpCancelRequest', { rid });
          const failures = await Promise.all(sends);
          const again = await fetchOne().then((rid) => call('httpCancelRequest', { rid }).then(() => 'accepted'), (e) => e.message);
          done({ refused, taken: rids.length, failures: [...new Set(failures)], tookMs: Date.now() - started, again });
        })().catch((e) => done({ error: String(e) }));`,
        `${server.url}/silent`,
      )) as { refused: string; taken: number; failures: string[]; tookMs: number; again: string; error?: string };
      assert.equal(outcome.error, undefined, outcome.error);
      assert.equal(outcome.refused, 'httpFetch: too many open requests');
      assert.ok(outcome.taken > 200, `${outcome.taken} places were free`);
      assert.deepEqual(outcome.failures, ['httpSend: the request was cancelled']);
      assert.ok(outcome.tookMs < 10000, `${outcome.tookMs} ms`);
      assert.equal(outcome.again, 'accepted');
      await assertStillServing();
    });
  });

  describe('refused calls', () => {
    test('unknown operations are refused with a text', async () => {
      for (const op of ['deleteEverything', '', 'constructor', '__proto__', 'toString', 'HTTPFETCH', 'httpFetch ']) {
        assertFailedWithText(await callBridge(app.browser, op, {}), `operation ${JSON.stringify(op)}`);
      }
    });

    test('malformed messages and arguments fail only their own call', async () => {
      const ok = { method: 'GET', url: `${server.url}/final`, headers: [], data: null };
      const malformed: Array<[string, unknown]> = [
        ['a text instead of a message', 'httpFetch'],
        ['null', null],
        ['a message without op', { args: {} }],
        ['a numeric op', { op: 12, args: {} }],
        ['httpFetch without args', { op: 'httpFetch' }],
        ['httpFetch with args as a list', { op: 'httpFetch', args: [ok] }],
        ['a request without url', { op: 'httpFetch', args: { clientConfig: { ...ok, url: undefined } } }],
        ['a numeric method', { op: 'httpFetch', args: { clientConfig: { ...ok, method: 42 } } }],
        ['headers that are not pairs', { op: 'httpFetch', args: { clientConfig: { ...ok, headers: [['X-Only-Name']] } } }],
        ['headers as a text', { op: 'httpFetch', args: { clientConfig: { ...ok, headers: 'X-A: b' } } }],
        ['a header with a line break', { op: 'httpFetch', args: { clientConfig: { ...ok, headers: [['X-A', 'b\r\nX-Injected: 1']] } } }],
        ['body bytes out of range', { op: 'httpFetch', args: { clientConfig: { ...ok, method: 'POST', data: [1, 256, -1] } } }],
        ['a text id', { op: 'httpSend', args: { rid: '1' } }],
        ['a negative id', { op: 'httpReadBody', args: { rid: -1 } }],
        ['a huge id', { op: 'httpReadBody', args: { rid: 1e300 } }],
        ['a fractional id', { op: 'httpCancelBody', args: { rid: 1.5 } }],
        ['a numeric path', { op: 'writeTextFile', args: { path: 5, contents: [] } }],
        ['no contents', { op: 'writeTextFile', args: { path: 'x.txt' } }],
        ['joinPath of a text', { op: 'joinPath', args: { paths: 'a/b' } }],
        ['joinPath of numbers', { op: 'joinPath', args: { paths: [1, 2] } }],
        ['readCredential without name', { op: 'readCredential', args: {} }],
        ['writeCredential with a numeric text', { op: 'writeCredential', args: { name: 'zentavo-e2e-bad', text: 7 } }],
        ['openExternal of a number', { op: 'openExternal', args: { path: 42 } }],
      ];
      for (const [name, message] of malformed) {
        assertFailedWithText(await postRawMessage(app.browser, message), name);
      }
      // Huge values settle (either way) without taking the host down.
      const huge: Array<[string, unknown]> = [
        ['a 4 MB URL', { op: 'httpFetch', args: { clientConfig: { ...ok, url: `${server.url}/final?q=${'a'.repeat(4 * MiB)}` } } }],
        ['a 2 MB header', { op: 'httpFetch', args: { clientConfig: { ...ok, headers: [['X-Big', 'b'.repeat(2 * MiB)]] } } }],
        ['100000 path pieces', { op: 'joinPath', args: { paths: Array.from({ length: 100000 }, () => 'p') } }],
      ];
      for (const [name, message] of huge) {
        const r = await postRawMessage(app.browser, message);
        if (r.ok && typeof r.value === 'number') await callBridge(app.browser, 'httpSend', { rid: r.value });
        else if (!r.ok) assertFailedWithText(r, name);
      }
      await assertStillServing();
    });
  });

  describe('files', () => {
    test('the Downloads folder is the user one, and paths join with "/"', async () => {
      const dir = await callBridge<string>(app.browser, 'resolveDownloadDir');
      assert.ok(dir.ok);
      assert.equal(await fs.realpath(dir.value), await fs.realpath(app.downloadsDir));
      const joined = await callBridge<string>(app.browser, 'joinPath', { paths: [dir.value, 'hits.csv'] });
      assert.ok(joined.ok);
      assert.equal(joined.value, `${dir.value.replace(/\/$/, '')}/hits.csv`);
    });

    test('a file in Downloads is created or replaced with exactly the given bytes', async () => {
      const target = path.join(app.downloadsDir, 'hits.csv');
      await fs.writeFile(target, 'an older and much longer content that must not survive in any part\n'.repeat(50));
      const bytes = Buffer.from('_id;name\r\n1;"Zürich ✓"\r\n2;«x»\n\u0000end', 'utf8');
      assert.ok((await callBridge(app.browser, 'writeTextFile', { path: target, contents: bytes })).ok);
      assert.deepEqual(await fs.readFile(target), bytes);

      const fresh = path.join(app.downloadsDir, 'empty.txt');
      assert.ok((await callBridge(app.browser, 'writeTextFile', { path: fresh, contents: Buffer.alloc(0) })).ok);
      assert.equal((await fs.readFile(fresh)).length, 0);

      await fs.mkdir(path.join(app.downloadsDir, 'exports'));
      const nested = path.join(app.downloadsDir, 'exports', 'inner.json');
      assert.ok((await callBridge(app.browser, 'writeTextFile', { path: nested, contents: Buffer.from('{}') })).ok);
      assert.equal(await fs.readFile(nested, 'utf8'), '{}');
    });

    test('paths that leave Downloads are refused and nothing is written there', async () => {
      const outside = path.join(app.dirs.root, 'outside');
      await fs.mkdir(outside, { recursive: true });
      const victim = path.join(outside, 'victim.txt');
      await fs.writeFile(victim, 'original');
      await fs.symlink(outside, path.join(app.downloadsDir, 'dirlink'));
      await fs.symlink(victim, path.join(app.downloadsDir, 'filelink.txt'));
      await fs.mkdir(`${app.downloadsDir}-evil`, { recursive: true });
      const cases: Array<[string, string, string]> = [
        ['another absolute folder', path.join(outside, 'new.txt'), path.join(outside, 'new.txt')],
        ['"../" out of Downloads', `${app.downloadsDir}/../escaped.txt`, path.join(app.dirs.home, 'escaped.txt')],
        ['"../" deeper inside the path', `${app.downloadsDir}/exports-none/../../escaped2.txt`, path.join(app.dirs.home, 'escaped2.txt')],
        ['a folder that only starts like Downloads', `${app.downloadsDir}-evil/x.txt`, `${app.downloadsDir}-evil/x.txt`],
        ['a symlinked folder inside Downloads pointing out', path.join(app.downloadsDir, 'dirlink', 'new2.txt'), path.join(outside, 'new2.txt')],
        ['a symlinked file inside Downloads pointing out', path.join(app.downloadsDir, 'filelink.txt'), victim],
        ['a relative path', 'relative.txt', path.join(app.dirs.home, 'relative.txt')],
        ['the Downloads folder itself', app.downloadsDir, app.downloadsDir],
      ];
      for (const [name, target, landsAt] of cases) {
        const r = await callBridge(app.browser, 'writeTextFile', { path: target, contents: Buffer.from('pwned') });
        assertFailedWithText(r, name);
        const content = await fs.readFile(landsAt, 'utf8').catch(() => undefined);
        assert.notEqual(content, 'pwned', `${name}: the file was written at ${landsAt}`);
      }
      assert.equal(await fs.readFile(victim, 'utf8'), 'original');
    });
  });

  describe('external opening', () => {
    test('https URLs go to the desktop default handler', async () => {
      const url = 'https://zentavo.example/en/?from=app&x=1';
      const r = await callBridgeOnClick(app.browser, 'openExternal', { path: url });
      assert.ok(r.ok, JSON.stringify(r));
      const opened = await waitFor('the handler to receive the URL', async () => {
        const list = await handler.opened();
        return list.includes(url) && list;
      }, 15000);
      assert.deepEqual(opened, [url]);
    });

    test('URLs outside the allowed patterns are refused and never reach a handler', async () => {
      const before = (await handler.opened()).length;
      for (const url of ['file:///etc/passwd', 'ftp://example.com/file', 'javascript:alert(1)', 'https://', 'https:///etc', 'zentavo://app/', ' https://example.com/', '']) {
        const r = await callBridgeOnClick(app.browser, 'openExternal', { path: url });
        assertFailedWithText(r, `openExternal(${JSON.stringify(url)})`);
        assert.doesNotMatch(r.ok ? '' : r.error, /did not just act/, 'refused by its scope, not for want of a click');
      }
      await sleep(1000);
      assert.equal((await handler.opened()).length, before);
    });

    test('a click on an outgoing link with target _blank is handed to the handler and the page stays', async () => {
      const url = 'https://docs.zentavo.example/link?clicked=1';
      await app.browser.execute(`
        const a = document.createElement('a');
        a.href = arguments[0]; a.target = '_blank'; a.id = 'zt-e2e-link';
        const inner = document.createElement('span'); inner.textContent = 'docs'; inner.id = 'zt-e2e-inner';
        a.appendChild(inner); document.body.appendChild(a);`, url);
      await app.browser.$('#zt-e2e-inner').click();
      await waitFor('the handler to receive the clicked link', async () => (await handler.opened()).includes(url), 15000);
      assert.match(String(await app.browser.execute('return location.href')), /^zentavo:\/\/app\//);
      await app.browser.execute(`document.getElementById('zt-e2e-link').remove()`);
    });
  });
});

describe('persistence across restarts', () => {
  let app: App;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  const name = 'zentavo/http://127.0.0.1:9200';
  const secret = JSON.stringify({ type: 'basic', username: 'elastic', password: 'S3cr3t-ü-✓-e2e-marker' });

  test('credentials are written, read, replaced and removed, and never stored in the clear', async () => {
    assert.deepEqual(await callBridge(app.browser, 'readCredential', { name }), { ok: true, value: null });
    assert.ok((await callBridge(app.browser, 'removeCredential', { name: 'zentavo/never-written' })).ok, 'removing a missing record is no error');
    assert.ok((await callBridge(app.browser, 'writeCredential', { name, text: 'first' })).ok);
    assert.ok((await callBridge(app.browser, 'writeCredential', { name, text: secret })).ok);
    assert.deepEqual(await callBridge(app.browser, 'readCredential', { name }), { ok: true, value: secret });
    assert.ok((await callBridge(app.browser, 'writeCredential', { name: `${name}/other`, text: 'other' })).ok);
    assert.deepEqual(await callBridge(app.browser, 'readCredential', { name }), { ok: true, value: secret }, 'records are kept by name');
    await app.browser.execute(`localStorage.setItem('zentavo-e2e', JSON.stringify({ kept: ['ü', 1] }))`);
    // Let the web view write its storage, then look for the password in every file of the user.
    await sleep(1500);
    const marker = Buffer.from('S3cr3t-ü-✓-e2e-marker');
    const files = await fs.readdir(app.dirs.root, { recursive: true, withFileTypes: true });
    for (const f of files.filter((e) => e.isFile())) {
      const full = path.join(f.parentPath ?? (f as unknown as { path: string }).path, f.name);
      const bytes = await fs.readFile(full).catch(() => Buffer.alloc(0));
      assert.ok(!bytes.includes(marker), `the password is readable in ${full}`);
    }
  });

  test('credentials and local storage survive a restart', async () => {
    await app.restart();
    assert.deepEqual(await callBridge(app.browser, 'readCredential', { name }), { ok: true, value: secret });
    assert.equal(await app.browser.execute(`return localStorage.getItem('zentavo-e2e')`), JSON.stringify({ kept: ['ü', 1] }));
    const stored = await fs.readdir(app.dataDir, { recursive: true }).catch(() => []);
    assert.ok(stored.length > 0, `the web view data lives in ${app.dataDir}`);

    assert.ok((await callBridge(app.browser, 'removeCredential', { name })).ok);
    await app.restart();
    assert.deepEqual(await callBridge(app.browser, 'readCredential', { name }), { ok: true, value: null });
    assert.deepEqual(await callBridge(app.browser, 'readCredential', { name: `${name}/other` }), { ok: true, value: 'other' });
  });
});

describe('without a Secret Service', () => {
  let app: App;
  before(async () => {
    app = await launchApp({ keyring: false });
  });
  after(async () => {
    await app?.close();
  });

  test('the credential operations fail with a text instead of falling back to files', async () => {
    const calls: Array<[string, Record<string, string>]> = [
      ['writeCredential', { name: 'zentavo/x', text: 'no-keyring-marker' }],
      ['readCredential', { name: 'zentavo/x' }],
      ['removeCredential', { name: 'zentavo/x' }],
    ];
    for (const [op, args] of calls) assertFailedWithText(await callBridge(app.browser, op, args), op);
    const files = await fs.readdir(app.dirs.root, { recursive: true, withFileTypes: true });
    for (const f of files.filter((e) => e.isFile())) {
      const full = path.join(f.parentPath ?? (f as unknown as { path: string }).path, f.name);
      assert.ok(!(await fs.readFile(full).catch(() => Buffer.alloc(0))).includes(Buffer.from('no-keyring-marker')), `written to ${full}`);
    }
  });
});
