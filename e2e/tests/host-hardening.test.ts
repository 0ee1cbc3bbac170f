// What a hostile page, frame, link or server must not get from the host: the bridge from a
// frame, windows and external URLs without a click, script the page did not ship, body chunks
// through images, links and navigations, file appends but from a script's fetch, and files outside
// a real Downloads folder.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import {
  callBridge,
  callBridgeOnClick,
  installUrlHandler,
  launchApp,
  sleep,
  startHttpServer,
  waitFor,
  type App,
  type TestServer,
  type UrlHandler,
} from '../lib/index.js';

const MiB = 1024 * 1024;
const BODY = crypto.randomBytes(3 * MiB + 5);
const sha256 = (bytes: Buffer) => crypto.createHash('sha256').update(bytes).digest('hex');

describe('host hardening', () => {
  let app: App;
  let server: TestServer;
  let handler: UrlHandler;
  const requested: string[] = [];

  before(async () => {
    server = await startHttpServer((req, res) => {
      requested.push(req.url ?? '');
      if (req.url === '/body') {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': BODY.length });
        res.end(BODY);
      } else {
        res.writeHead(200, { 'Content-Type': 'image/png' });
        res.end();
      }
    });
    app = await launchApp({
      prepare: async (dirs) => {
        handler = await installUrlHandler(dirs, ['http', 'https', 'mailto']);
      },
    });
  });
  after(async () => {
    await app?.close();
    await server?.close();
  });

  async function assertStillServing() {
    const joined = await callBridge(app.browser, 'joinPath', { paths: ['/a', 'b'] });
    assert.deepEqual(joined, { ok: true, value: '/a/b' }, `the host must still answer: ${app.log().slice(-2000)}`);
  }

  test('neither the page nor any frame gets a handle on the message handler', async () => {
    const { browser } = app;
    assert.equal(await browser.execute('return typeof window.webkit?.messageHandlers?.zentavo'), 'undefined');
    const target = path.join(app.downloadsDir, 'from-frame.txt');
    // A sandboxed frame has an opaque origin; it once passed the page check and reached every operation.
    await browser.execute(
      `window.__frameReports = [];
      window.addEventListener('message', (event) => { if (event.data && event.data.zt) window.__frameReports.push(event.data.zt); });
      const frame = document.createElement('iframe');
      frame.id = 'zt-e2e-sandboxed';
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<script>' +
        'const report = (r) => parent.postMessage({ zt: r }, "*");' +
        'const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zentavo;' +
        'report(h ? "handler" : "no handler");' +
        'if (h) h.postMessage({ op: "writeTextFile", args: { path: ' + JSON.stringify(arguments[0]) + ', contents: "cHduZWQ=" } })' +
        '  .then(() => report("written"), (e) => report("refused " + e.message));' +
        'try { parent.zentavoHost.postMessage({ op: "joinPath", args: { paths: ["a"] } }).then(() => report("parent bridge")); }' +
        'catch (e) { report("no parent bridge"); }' +
        '<\\/script>';
      document.body.appendChild(frame);
      const sameOrigin = document.createElement('iframe');
      sameOrigin.id = 'zt-e2e-same-origin';
      sameOrigin.src = '/index.html';
      document.body.appendChild(sameOrigin);`,
      target,
    );
    await sleep(2500);
    const seen = (await browser.execute(`
      const frame = document.getElementById('zt-e2e-same-origin');
      let inner = 'no document';
      try {
        const w = frame.contentWindow;
        inner = { host: typeof w.zentavoHost, handler: typeof w.webkit?.messageHandlers?.zentavo, app: !!w.document.querySelector('#app') };
      } catch (e) { inner = 'unreachable'; }
      const reports = window.__frameReports;
      document.getElementById('zt-e2e-sandboxed').remove();
      frame.remove();
      return { reports, inner };`)) as { reports: string[]; inner: unknown };
    for (const bad of ['handler', 'written', 'parent bridge']) assert.ok(!seen.reports.includes(bad), `a frame reported "${bad}": ${JSON.stringify(seen)}`);
    if (typeof seen.inner === 'object') {
      assert.deepEqual(seen.inner, { host: 'undefined', handler: 'undefined', app: false }, 'a same-origin frame loaded the application');
    }
    await assert.rejects(fs.access(target), 'the frame wrote into Downloads');
    await assertStillServing();
  });

  test('without a click nothing opens; with one it does, however long the address', async () => {
    const { browser } = app;
    const quiet = 'https://no-click.example/opened-by-script';
    await browser.execute('window.open(arguments[0], "_blank")', quiet);
    const refused = await callBridge(browser, 'openExternal', { path: `${quiet}?via=bridge` });
    assert.ok(!refused.ok && /did not just act/.test(refused.error), JSON.stringify(refused));

    // Addresses this long used to overflow the stack of the host's pattern matcher.
    const long = `https://a${'a'.repeat(60 * 1024)}`;
    const opened = await callBridgeOnClick(browser, 'openExternal', { path: long });
    assert.ok(opened.ok, JSON.stringify(opened).slice(0, 300));
    await assertStillServing();

    // A link to a named window the page does not have asks the host for a new window.
    const viaWindow = `https://clicked.example/${'b'.repeat(30 * 1024)}`;
    await browser.execute(
      `const link = document.createElement('a');
      link.id = 'zt-e2e-open';
      link.href = arguments[0];
      link.target = 'zt-e2e-named-window';
      link.textContent = 'open';
      link.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:40px;z-index:2147483647;display:block';
      document.body.appendChild(link);`,
      viaWindow,
    );
    await browser.$('#zt-e2e-open').click();
    await browser.execute(`document.getElementById('zt-e2e-open').remove()`);

    const mail = await callBridgeOnClick(browser, 'openExternal', {
      path: 'mailto:ops@example.com?subject=Report&attach=/home/user/.ssh/id_rsa&body=See%20attached',
    });
    assert.ok(mail.ok, JSON.stringify(mail));

    const list = await waitFor('the handler to receive the clicked addresses', async () => {
      const urls = await handler.opened();
      return urls.length >= 3 && urls;
    }, 15000).catch(async (e) => assert.fail(`${e}: ${(await handler.opened()).map((u) => u.slice(0, 80)).join(' | ')}\n${app.log().slice(-1500)}`));
    assert.ok(list.includes(long), 'the long address was opened');
    assert.ok(list.includes(viaWindow), 'the window opened from a click was handed on');
    assert.ok(list.includes('mailto:ops@example.com?subject=Report&body=See%20attached'), JSON.stringify(list.filter((u) => u.startsWith('mailto'))));
    assert.ok(!list.some((u) => u.startsWith(quiet)), 'a script opened an address without a click');
    await assertStillServing();
  });

  test('pages run only the scripts the application ships', async () => {
    const { browser } = app;
    const result = (await browser.execute(`return (async () => {
      const response = await fetch('/');
      const out = { csp: response.headers.get('content-security-policy'), nosniff: response.headers.get('x-content-type-options') };
      try { out.eval = String(eval('1 + 1')); } catch (e) { out.eval = e.name; }
      try { out.fn = String(new Function('return 2')()); } catch (e) { out.fn = e.name; }
      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true;';
      document.body.appendChild(inline);
      const image = document.createElement('img');
      image.src = arguments[0] + '/pixel-from-page';
      document.body.appendChild(image);
      await new Promise((r) => setTimeout(r, 1000));
      out.inline = window.__inlineRan === true;
      inline.remove();
      image.remove();
      return out;
    })()`, server.url)) as Record<string, string | boolean | null>;
    assert.match(String(result.csp), /script-src 'self'/);
    assert.match(String(result.csp), /frame-src 'none'/);
    assert.equal(result.nosniff, 'nosniff');
    assert.equal(result.eval, 'EvalError');
    assert.equal(result.fn, 'EvalError');
    assert.equal(result.inline, false, 'an inline script ran');
    assert.ok(!requested.includes('/pixel-from-page'), 'the page loaded an image from another origin');
  });

  test('body chunks go only to a script fetch: images, style sheets, links and navigations take none', async () => {
    const { browser } = app;
    const before = await fs.readdir(app.downloadsDir);
    const rid = await callBridge<number>(browser, 'httpFetch', { clientConfig: { method: 'GET', url: `${server.url}/body`, headers: [], data: null } });
    assert.ok(rid.ok, JSON.stringify(rid));
    const head = await callBridge<{ rid: number }>(browser, 'httpSend', { rid: rid.value });
    assert.ok(head.ok, JSON.stringify(head));
    const bodyUrl = `/__bridge/body/${head.value.rid}`;
    const plainFetch = await browser.execute(
      `return fetch(arguments[0], { cache: 'no-store' }).then((r) => r.status, (e) => 'failed ' + e)`,
      bodyUrl,
    );
    assert.equal(plainFetch, 403, 'a fetch without the header got a chunk');
    await browser.execute(
      `const url = arguments[0];
      const image = document.createElement('img');
      image.src = url;
      const styled = document.createElement('div');
      styled.style.backgroundImage = 'url(' + url + ')';
      styled.style.cssText += ';width:10px;height:10px';
      const link = document.createElement('a');
      link.id = 'zt-e2e-download';
      link.href = url;
      link.download = 'chunk.bin';
      link.textContent = 'download';
      link.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:40px;z-index:2147483647;display:block';
      document.body.append(image, styled, link);`,
      bodyUrl,
    );
    await browser.$('#zt-e2e-download').click();
    await browser.execute('location.href = arguments[0]', bodyUrl);
    await sleep(1500);
    assert.match(String(await browser.execute('return location.href')), /^zentavo:\/\/app\/(?!__bridge)/);
    await browser.execute(`document.getElementById('zt-e2e-download')?.remove()`);

    const read = (await browser.execute(`return (async () => {
      const parts = [];
      for (;;) {
        const response = await fetch(arguments[0], { cache: 'no-store', headers: { 'Zentavo-Body-Read': '1' } });
        if (response.status !== 200) return { failure: await response.text() };
        const chunk = new Uint8Array(await response.arrayBuffer());
        parts.push(chunk.subarray(0, chunk.length - 1));
        // The last bytes come with the end marker 1.
        if (chunk[chunk.length - 1] === 1) break;
      }
      const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const p of parts) { all.set(p, at); at += p.length; }
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', all));
      return { length: all.length, sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
    })()`, bodyUrl)) as { length?: number; sha256?: string; failure?: string };
    assert.equal(read.failure, undefined, read.failure);
    assert.equal(read.length, BODY.length, 'a chunk was taken by something other than the reading fetch');
    assert.equal(read.sha256, sha256(BODY));
    assert.deepEqual(await fs.readdir(app.downloadsDir), before, 'the web view saved a file by itself');
  });

  test('bytes for an open file are taken only from a script fetch posting them with the header', async () => {
    const { browser } = app;
    const file = path.join(app.downloadsDir, 'posted.ndjson');
    const opened = await callBridge<{ handle: number }>(browser, 'openDownloadsFile', { path: file, mode: 'create' });
    assert.ok(opened.ok, JSON.stringify(opened));
    const post = (url: string, init: Record<string, unknown>) =>
      browser.execute(
        `return fetch(arguments[0], arguments[1]).then(async (r) => [r.status, await r.text()], (e) => ['failed', String(e)])`,
        url,
        init,
      ) as Promise<[number | string, string]>;
    const at = `/__bridge/file/${opened.value.handle}`;
    const refused: Array<[string, string, Record<string, unknown>, number]> = [
      ['a post without the header', at, { method: 'POST', body: 'plain\n' }, 403],
      ['a read of the address', at, { headers: { 'Zentavo-File-Append': '1' } }, 403],
      ['a malformed handle', '/__bridge/file/x1', { method: 'POST', headers: { 'Zentavo-File-Append': '1' }, body: 'x\n' }, 400],
      ['a handle never opened', `/__bridge/file/${opened.value.handle + 100}`, { method: 'POST', headers: { 'Zentavo-File-Append': '1' }, body: 'x\n' }, 500],
    ];
    for (const [name, url, init, status] of refused) {
      const [answered, text] = await post(url, init);
      assert.equal(answered, status, `${name}: ${text}`);
    }
    assert.deepEqual(await post(at, { method: 'POST', headers: { 'Zentavo-File-Append': '1' }, body: 'é,"q"\n' }), [200, '']);
    assert.ok((await callBridge(browser, 'closeDownloadsFile', { handle: opened.value.handle })).ok);
    assert.equal(await fs.readFile(file, 'utf8'), 'é,"q"\n', 'only the accepted post was written');
    const [closed, text] = await post(at, { method: 'POST', headers: { 'Zentavo-File-Append': '1' }, body: 'late\n' });
    assert.equal(closed, 500, text);
    assert.match(text, /^appendDownloadsFile: unknown file handle/);
  });
});

describe('a Downloads folder that is the home folder', () => {
  let app: App;
  before(async () => {
    app = await launchApp({
      prepare: async (dirs) => {
        // What the desktop writes once the user deleted the Downloads folder.
        await fs.rm(dirs.downloadsDir, { recursive: true, force: true });
        await fs.writeFile(path.join(dirs.configHome, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/"\n');
      },
    });
  });
  after(async () => {
    await app?.close();
  });

  test('is not used: files go to ~/Downloads, and nothing of the home folder can be written', async () => {
    const { browser, dirs } = app;
    const resolved = await callBridge<string>(browser, 'resolveDownloadDir');
    assert.deepEqual(resolved, { ok: true, value: path.join(dirs.home, 'Downloads') });
    const contents = Buffer.from('pwned');
    for (const target of [
      path.join(dirs.home, '.bashrc'),
      path.join(dirs.home, '.ssh', 'authorized_keys'),
      path.join(dirs.configHome, 'autostart', 'x.desktop'),
      path.join(dirs.home, 'notes.txt'),
      path.join(dirs.home, 'Downloads', '.profile'),
    ]) {
      const written = await callBridge(browser, 'writeTextFile', { path: target, contents });
      assert.ok(!written.ok, `${target} was written`);
      await assert.rejects(fs.access(target), `${target} exists`);
    }
    const allowed = path.join(dirs.home, 'Downloads', 'export.csv');
    assert.deepEqual(await callBridge(browser, 'writeTextFile', { path: allowed, contents }), { ok: true, value: null });
    assert.equal(await fs.readFile(allowed, 'utf8'), 'pwned');
  });
});
