// The Debian package: lintian finds no errors, apt-get installs it on this machine, and the
// installed program starts under Xvfb and mounts the interface. The test build is packed (the
// release build cannot be driven by WebDriver); it has no web site, so it talks to nobody.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { APP_BINARY, launchApp, REPO_ROOT, run } from '../lib/index.js';

const isRoot = process.getuid?.() === 0;

describe('the Debian package', { skip: isRoot ? false : 'installing a package needs root (as on CI)' }, () => {
  let packagePath: string;
  let version: string;
  let outDir: string;

  before(async () => {
    version = (await fs.readFile(path.join(REPO_ROOT, 'VERSION'), 'utf8')).trim();
    outDir = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-package-'));
    await run(path.join(REPO_ROOT, 'scripts', 'package.sh'), ['--build-dir', path.dirname(APP_BINARY), '--out', outDir, '--no-lintian']);
    packagePath = path.join(outDir, `zentavo_${version}_amd64.deb`);
  });

  after(async () => {
    await run('dpkg', ['--remove', 'zentavo']).catch(() => {});
    if (outDir) await fs.rm(outDir, { recursive: true, force: true });
  });

  test('lintian reports no errors', async () => {
    const report = await run('lintian', ['--fail-on', 'error', packagePath]).catch((e: Error) => assert.fail(e.message));
    assert.doesNotMatch(report, /^E: /m);
  });

  test('the fields and files of the package', async () => {
    const control = await run('dpkg-deb', ['--field', packagePath]);
    assert.match(control, new RegExp(`^Version: ${version.replace(/\./g, '\\.')}$`, 'm'));
    assert.match(control, /^Depends: .*libwebkit2gtk-4\.1-0.*$/m);
    assert.match(control, /^Depends: .*libsodium23.*$/m);
    assert.match(control, /^Recommends: fonts-noto-color-emoji, fonts-noto-cjk$/m);
    const files = (await run('dpkg-deb', ['--contents', packagePath])).split('\n').map((line) => line.split(/\s+/).pop());
    for (const file of [
      './usr/bin/zentavo',
      './usr/share/applications/com.zentavo.desktop.desktop',
      './usr/share/metainfo/com.zentavo.desktop.metainfo.xml',
      './usr/share/icons/hicolor/scalable/apps/com.zentavo.desktop.svg',
      './usr/share/icons/hicolor/48x48/apps/com.zentavo.desktop.png',
      './usr/share/icons/hicolor/256x256/apps/com.zentavo.desktop.png',
    ]) {
      assert.ok(files.includes(file), `${file} is missing`);
    }
  });

  test('apt-get installs it and the installed program starts', async () => {
    await run('apt-get', ['install', '-y', '-q', '--no-install-recommends', '-o', 'DPkg::Lock::Timeout=300', packagePath], {
      env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
    });
    assert.match(await run('dpkg-query', ['--show', '--showformat=${Status} ${Version}', 'zentavo']), new RegExp(`install ok installed ${version.replace(/\./g, '\\.')}`));
    await run('desktop-file-validate', ['/usr/share/applications/com.zentavo.desktop.desktop']);
    const app = await launchApp({ binary: '/usr/bin/zentavo' });
    try {
      assert.equal(await app.browser.execute('return document.title'), 'Zentavo');
      assert.equal(await app.browser.execute("return document.querySelectorAll('.tab-strip__tab').length"), 6);
      assert.equal(await app.browser.execute("return document.querySelector('meta[name=zentavo-version]').content"), version);
    } finally {
      await app.close();
    }
  });
});
