// Self-update against a local HTTPS site: a newer signed release is offered, verified, installed
// and restarted into; every tampering and every broken site fails visibly or stays a console
// warning, and nothing is installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { executableOf, launchApp, run, sleep, startHttpServer, waitFor, type App, type Browser, type LaunchOptions } from '../lib/index.js';
import {
  buildUpdateFixtures,
  CURRENT_BINARY,
  FIXTURES,
  manifestFor,
  minisignKeyPair,
  minisignSign,
  startUpdateSite,
  UPDATE_SITE_URL,
  type UpdateSite,
} from '../lib/updateSite.js';

const BANNER = '[data-testid="updater-banner"]';
const INSTALL = '[data-testid="updater-install"]';
const LATER = '[data-testid="updater-later"]';

let site: UpdateSite;
let versions: { current: string; next: string; packagePath: string };
let releasePackage: Buffer;
let releaseSignature: string;
let otherKey: { secret: string; public: string };
let scratch: string;

before(async () => {
  versions = await buildUpdateFixtures();
  releasePackage = await fs.readFile(versions.packagePath);
  releaseSignature = await minisignSign(path.join(FIXTURES, 'keys', 'release.key'), releasePackage);
  scratch = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-updater-'));
  otherKey = await minisignKeyPair(scratch);
  site = await startUpdateSite();
});

after(async () => {
  await site?.close();
  if (scratch) await fs.rm(scratch, { recursive: true, force: true });
});

const base64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');
const sha256 = (bytes: Buffer) => crypto.createHash('sha256').update(bytes).digest('hex');
const packageUrl = () => `${UPDATE_SITE_URL}/download/zentavo_${versions.next}_amd64.deb`;

/** The next release published with `signature` (the .minisig text). */
function publishNext(signature = releaseSignature) {
  site.manifest = { json: manifestFor(versions.next, { url: packageUrl(), signature: base64(signature) }) };
  site.download = { bytes: releasePackage };
}

/** Starts the current version as a fresh user; `home` replaces the user's home folder. */
function startApp(options: { binary?: string; home?: string; prepare?: LaunchOptions['prepare'] } = {}): Promise<App> {
  site.requests.length = 0;
  site.pings.length = 0;
  const env: Record<string, string> = { ZENTAVO_TEST_EXTRA_CA_FILE: site.caFile };
  if (options.home) env.HOME = options.home;
  return launchApp({ binary: options.binary ?? CURRENT_BINARY, env, prepare: options.prepare });
}

const updatesFolder = (app: App) => path.join(app.dirs.cacheHome, 'com.zentavo.desktop', 'updates');

async function manifestRequested(): Promise<void> {
  await waitFor('the update check', () => site.requests.includes('GET /updates/latest.json'), 30000);
}

const bannerShown = (browser: Browser) => browser.$(BANNER).isExisting();
const downloads = () => site.requests.filter((r) => r.startsWith('GET /download/')).length;

/** The lines of the page's console the test build copies to standard output. */
const updaterLog = (app: App) => app.log().split('\n').filter((line) => line.includes('[updater]'));

async function waitForFailure(app: App): Promise<void> {
  const { browser } = app;
  await waitFor('the failure line', () => browser.$('[data-testid="updater-error"]').isExisting(), 120000);
  assert.equal(await browser.$('[role="alert"]').getText(), 'Update failed. Try again or choose Later.');
  assert.equal(await browser.$('[data-testid="updater-error"]').getText(), 'update failed');
  assert.equal(await browser.$(INSTALL).isEnabled(), true);
  assert.equal(await browser.$(LATER).isEnabled(), true);
  assert.equal(await browser.$(INSTALL).getText(), 'Download and install');
}

async function processesRunning(program: string): Promise<number[]> {
  const found: number[] = [];
  for (const name of await fs.readdir('/proc')) {
    if (/^\d+$/.test(name) && (await executableOf(Number(name))) === program) found.push(Number(name));
  }
  return found;
}

describe('update check', () => {
  test('the running version on the site: nothing shown, nothing logged; a download left by a crash is removed', async () => {
    site.manifest = { json: manifestFor(versions.current, { url: packageUrl(), signature: base64(releaseSignature) }) };
    const app = await startApp({
      prepare: async (dirs) => {
        const folder = path.join(dirs.cacheHome, 'com.zentavo.desktop', 'updates');
        await fs.mkdir(folder, { recursive: true });
        await fs.writeFile(path.join(folder, 'package-Xk2p9Q'), releasePackage.subarray(0, 4096));
        await fs.writeFile(path.join(folder, 'notes.txt'), 'not ours');
      },
    });
    try {
      await waitFor('the partial download to be removed', async () => !(await fs.readdir(updatesFolder(app))).includes('package-Xk2p9Q'), 30000);
      assert.deepEqual(await fs.readdir(updatesFolder(app)), ['notes.txt']);
      await manifestRequested();
      // The answer reaches the page within moments; give it time to show anything at all.
      await sleep(3000);
      assert.equal(await bannerShown(app.browser), false);
      assert.deepEqual(updaterLog(app), []);
      assert.equal(site.pings.length, 1);
      assert.equal(site.pings[0].app_version, versions.current);
    } finally {
      await app.close();
    }
  });

  const broken: Array<[string, () => void, RegExp]> = [
    ['an unreachable site', () => (site.manifest = { hangUp: true }), /Server returned nothing|Recv failure|Connection/i],
    ['a manifest without this platform', () => (site.manifest = { json: manifestFor(versions.next, null) }), /no entry for linux-x86_64/],
    ['a malformed version', () => (site.manifest = { json: { ...manifestFor(versions.next, { url: packageUrl(), signature: base64(releaseSignature) }), version: '2.3' } }), /not a semantic version/],
    ['a manifest that is not JSON', () => (site.manifest = { bytes: Buffer.from('<html>502</html>') }), /not a JSON object/],
  ];
  for (const [name, arrange, reason] of broken) {
    test(`${name}: only the console says "[updater] check failed"`, async () => {
      arrange();
      const app = await startApp();
      try {
        await waitFor('the console warning', () => updaterLog(app).some((line) => line.includes('[updater] check failed')), 30000);
        const line = updaterLog(app).find((l) => l.includes('[updater] check failed')) ?? '';
        assert.match(line, reason);
        assert.equal(await bannerShown(app.browser), false);
        assert.equal(downloads(), 0);
      } finally {
        await app.close();
      }
    });
  }
});

describe('installing an offered release', () => {
  test('Later hides the banner for the rest of the run', async () => {
    publishNext();
    const app = await startApp();
    try {
      const { browser } = app;
      await waitFor('the banner', () => bannerShown(browser), 30000);
      assert.match(await browser.$(BANNER).getText(), new RegExp(`Version ${versions.next.replace(/\./g, '\\.')} is available`));
      assert.ok(updaterLog(app).some((line) => line.includes('[updater] update available:') && line.includes(versions.next)), app.log());
      await browser.$(LATER).click();
      await waitFor('the banner to go', async () => !(await bannerShown(browser)), 5000);
      await sleep(3000);
      assert.equal(await bannerShown(browser), false);
      assert.equal(site.requests.filter((r) => r === 'GET /updates/latest.json').length, 1);
      assert.equal(downloads(), 0);
    } finally {
      await app.close();
    }
  });

  test('every tampering and every broken download fails visibly and installs nothing', async () => {
    const tampered = Buffer.from(releasePackage);
    tampered[tampered.length - 100] ^= 0x01;
    const [, signatureLine, trustedLine] = releaseSignature.split('\n');
    const otherSignature = await minisignSign(otherKey.secret, releasePackage);
    // Our signature, its key id bytes (2..9 of the signature line) replaced.
    const signatureBytes = Buffer.from(signatureLine, 'base64');
    signatureBytes.fill(0x42, 2, 10);
    const withKeyId = (line: string) => releaseSignature.replace(signatureLine, line);

    // The same release over plain http: refused for the scheme, not for what it serves.
    const plain = await startHttpServer((_req, res) => res.writeHead(200, { 'content-length': releasePackage.length }).end(releasePackage));

    // [case, signature published, what the download answers, the reason in the console]
    const cases: Array<[string, string, () => void, RegExp]> = [
      ['a tampered package', releaseSignature, () => (site.download = { bytes: tampered }), /signature does not match the file/],
      ['a signature by another key', otherSignature, () => {}, /made with another key/],
      ['a wrong key id', withKeyId(signatureBytes.toString('base64')), () => {}, /made with another key \(key id 4242424242424242/],
      ['a tampered trusted comment', releaseSignature.replace(trustedLine, `${trustedLine}\tadmin`), () => {}, /trusted comment's signature does not verify/],
      ['a redirect to plain http', releaseSignature, () => (site.download = { redirect: `${plain.url}/zentavo.deb` }), /Protocol "http" not supported/],
      ['a download that never ends', releaseSignature, () => (site.download = { endless: true }), /larger than 256 MiB/],
      // The manifest is not signed: it cannot pass off the signed release as another version.
      [
        'a manifest that names a far newer version than the signed package',
        releaseSignature,
        () => (site.manifest = { json: manifestFor('99.0.0', { url: packageUrl(), signature: base64(releaseSignature) }) }),
        new RegExp(`the package is version ${versions.next.replace(/\./g, '\\.')}, not the offered one`),
      ],
    ];
    try {
      for (const [name, signature, arrange, reason] of cases) {
        await test(name, async () => {
          publishNext(signature);
          arrange();
          const app = await startApp();
          try {
            const { browser } = app;
            await waitFor('the banner', () => bannerShown(browser), 30000);
            // Two quick presses start one download.
            await browser.execute(`const b = document.querySelector('${INSTALL}'); b.click(); b.click();`);
            await waitForFailure(app);
            assert.equal(downloads(), 1, name);
            assert.match(updaterLog(app).find((line) => line.includes('[updater] install failed')) ?? app.log(), reason);
            await assert.rejects(fs.access(path.join(app.dirs.home, '.local', 'bin', 'zentavo')));
            // The refused download is not kept.
            assert.deepEqual(await fs.readdir(updatesFolder(app)), []);
            assert.deepEqual(await processesRunning(path.join(app.dirs.home, '.local', 'bin', 'zentavo')), []);
          } finally {
            await app.close();
          }
        });
      }
    } finally {
      await plain.close();
    }
  });

  test('the host reports the download on the progress channel the page names', async () => {
    publishNext();
    const app = await startApp();
    try {
      const outcome = (await app.browser.execute(`
        const events = [];
        window.__zentavoChannel = (id, message) => { if (id === 77) events.push(message); };
        const post = (op, args) => window.zentavoHost.postMessage({ op, args });
        return post('checkForUpdate', {})
          .then((info) => post('downloadAndInstallUpdate', { rid: info.rid, onEvent: 77 }))
          .then((value) => ({ value, events }), (error) => ({ error: String(error && error.message), events }));
      `)) as { value?: unknown; error?: string; events: Array<{ event: string; data?: { contentLength?: number; chunkLength?: number } }> };
      assert.equal(outcome.error, undefined);
      assert.equal(outcome.value, null);
      const { events } = outcome;
      assert.deepEqual(events[0], { event: 'Started', data: { contentLength: releasePackage.length } });
      assert.deepEqual(events[events.length - 1], { event: 'Finished' });
      const progress = events.slice(1, -1);
      assert.ok(progress.every((e) => e.event === 'Progress'), JSON.stringify(events));
      assert.equal(progress.reduce((sum, e) => sum + (e.data?.chunkLength ?? 0), 0), releasePackage.length);
      // The call ends once the update is in place; restarting is the page's next step.
      const target = path.join(app.dirs.home, '.local', 'bin', 'zentavo');
      assert.equal(sha256(await fs.readFile(target)), sha256(await packagedFile(versions.packagePath, 'usr/bin/zentavo')));
      assert.deepEqual(await processesRunning(target), []);
    } finally {
      await app.close();
    }
  });

  // [name, where the running program is, relative to the user's home folder (null: not under it)]
  const installs: Array<[string, string | null]> = [
    // The package manager's copy is not the user's: the update becomes a per-user copy.
    ['a program outside the home folder gets a per-user copy', null],
    // The user's own copy is replaced where it stands.
    ["the user's own copy is replaced in place", 'apps/zentavo'],
  ];
  for (const [name, ownCopy] of installs) {
    test(`a verified release is installed and restarted into: ${name}`, async () => {
      publishNext();
      let binary = CURRENT_BINARY;
      let home: string | undefined;
      if (ownCopy) {
        home = await fs.mkdtemp(path.join(scratch, 'home-'));
        binary = path.join(home, ownCopy);
        await fs.mkdir(path.dirname(binary), { recursive: true });
        await fs.copyFile(CURRENT_BINARY, binary);
        await fs.chmod(binary, 0o755);
      }
      const app = await startApp({ binary, home });
      const target = ownCopy ? binary : path.join(app.dirs.home, '.local', 'bin', 'zentavo');
      try {
        const { browser } = app;
        await waitFor('the banner', () => bannerShown(browser), 30000);
        assert.equal(site.pings[0]?.app_version, versions.current);
        await browser.$(INSTALL).click();
        // The new version starts and says so to the site.
        await waitFor('the restarted program', () => site.pings.some((p) => p.app_version === versions.next), 120000);
        assert.equal(sha256(await fs.readFile(target)), sha256(await packagedFile(versions.packagePath, 'usr/bin/zentavo')));
        assert.equal((await processesRunning(target)).length, 1);
        if (!ownCopy) {
          const entry = await fs.readFile(path.join(app.dirs.dataHome, 'applications', 'com.zentavo.desktop.desktop'), 'utf8');
          assert.ok(entry.split('\n').includes(`Exec=${target}`), entry);
          await fs.access(path.join(app.dirs.dataHome, 'icons', 'hicolor', 'scalable', 'apps', 'com.zentavo.desktop.svg'));
        }
      } finally {
        for (const pid of await processesRunning(target)) process.kill(pid, 'SIGTERM');
        await app.close();
      }
    });
  }
});

/** One file of a package, unpacked with dpkg-deb. */
async function packagedFile(deb: string, member: string): Promise<Buffer> {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-deb-'));
  try {
    await run('dpkg-deb', ['-x', deb, dir]);
    return await fs.readFile(path.join(dir, member));
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}
