// The maker's web site for the self-update tests: a local HTTPS server on the fixed address that
// the update test builds were made with, serving the manifest, the release package and the
// usage ping, plus what broken or hostile sites do. Releases are signed with the real minisign.
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from './paths.js';
import { run } from './processes.js';
import { selfSignedCertificate } from './servers.js';

export const UPDATE_SITE_PORT = 9291;
export const UPDATE_SITE_URL = `https://127.0.0.1:${UPDATE_SITE_PORT}`;
export const FIXTURES = path.join(REPO_ROOT, 'build', 'update-fixtures');
export const CURRENT_BINARY = path.join(REPO_ROOT, 'build', 'update-current', 'zentavo');
export const NEXT_BINARY = path.join(REPO_ROOT, 'build', 'update-next', 'zentavo');

/** Builds (incrementally) the two test programs and the next version's package. */
export async function buildUpdateFixtures(): Promise<{ current: string; next: string; packagePath: string }> {
  // scripts/test-e2e.sh builds them before the tests start; here it is a quick check then.
  await run(path.join(REPO_ROOT, 'scripts', 'build-update-fixtures.sh'), [UPDATE_SITE_URL]);
  const current = (await fs.readFile(path.join(REPO_ROOT, 'VERSION'), 'utf8')).trim();
  const next = (await fs.readFile(path.join(FIXTURES, 'NEXT_VERSION'), 'utf8')).trim();
  return { current, next, packagePath: path.join(FIXTURES, `zentavo_${next}_amd64.deb`) };
}

/** minisign's detached signature (prehashed) of `bytes` with the secret key `keyFile`. */
export async function minisignSign(keyFile: string, bytes: Buffer, trustedComment = 'timestamp:1765800000\tfile:release.deb\thashed'): Promise<string> {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-sign-'));
  try {
    await fs.writeFile(path.join(dir, 'file'), bytes);
    await run('minisign', ['-S', '-s', keyFile, '-m', path.join(dir, 'file'), '-x', path.join(dir, 'file.minisig'), '-t', trustedComment]);
    return await fs.readFile(path.join(dir, 'file.minisig'), 'utf8');
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}

/** A fresh minisign key pair without a password. */
export async function minisignKeyPair(dir: string): Promise<{ secret: string; public: string }> {
  const secret = path.join(dir, 'other.key');
  const pub = path.join(dir, 'other.pub');
  await run('minisign', ['-G', '-W', '-p', pub, '-s', secret]);
  return { secret, public: pub };
}

/** What one answer of the site is: a JSON body, raw bytes, or a behaviour. */
export type SiteAnswer =
  | { json: unknown }
  | { bytes: Buffer }
  | { redirect: string }
  | { endless: true }
  | { hangUp: true };

export interface UpdateSite {
  caFile: string;
  /** The manifest answer and the package answer the site gives now. */
  manifest: SiteAnswer;
  download: SiteAnswer;
  /** Requests seen, as "METHOD path". */
  requests: string[];
  /** Bodies of the usage pings (one per start of the program). */
  pings: Array<{ app_version?: string }>;
  close(): Promise<void>;
}

function answer(res: http.ServerResponse, what: SiteAnswer): void {
  if ('json' in what) {
    res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(what.json));
  } else if ('bytes' in what) {
    res.writeHead(200, { 'content-type': 'application/vnd.debian.binary-package', 'content-length': what.bytes.length }).end(what.bytes);
  } else if ('redirect' in what) {
    res.writeHead(302, { location: what.redirect }).end();
  } else if ('hangUp' in what) {
    res.socket?.destroy();
  } else {
    // No length is announced and the body never ends.
    res.writeHead(200, { 'content-type': 'application/octet-stream' });
    const block = crypto.randomBytes(1024 * 1024);
    const pump = () => {
      while (!res.destroyed && res.write(block));
      if (!res.destroyed) res.once('drain', pump);
    };
    res.on('close', () => res.removeAllListeners('drain'));
    pump();
  }
}

export async function startUpdateSite(): Promise<UpdateSite> {
  const { cert, key } = await selfSignedCertificate();
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-site-'));
  const caFile = path.join(dir, 'ca.pem');
  await fs.writeFile(caFile, cert);
  const server = https.createServer({ cert, key });
  const site: UpdateSite = {
    caFile,
    manifest: { hangUp: true },
    download: { hangUp: true },
    requests: [],
    pings: [],
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => {
          void fs.rm(dir, { recursive: true, force: true }).then(() => resolve());
        });
      }),
  };
  server.on('request', (req: http.IncomingMessage, res: http.ServerResponse) => {
    const url = req.url ?? '/';
    site.requests.push(`${req.method} ${url}`);
    if (req.method === 'POST' && url === '/api/desktop-active') {
      const parts: Buffer[] = [];
      req.on('data', (c: Buffer) => parts.push(c));
      req.on('end', () => {
        try {
          site.pings.push(JSON.parse(Buffer.concat(parts).toString('utf8')));
        } catch {
          site.pings.push({});
        }
        res.writeHead(204).end();
      });
      return;
    }
    if (url === '/updates/latest.json') return answer(res, site.manifest);
    if (url.startsWith('/download/')) return answer(res, site.download);
    res.writeHead(404).end();
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(UPDATE_SITE_PORT, '127.0.0.1', () => resolve());
  });
  return site;
}

/** The manifest the site publishes for `version`, with a Linux entry unless told otherwise. */
export function manifestFor(version: string, linux: { url: string; signature: string } | null) {
  const platforms: Record<string, unknown> = {
    'windows-x86_64': { url: `${UPDATE_SITE_URL}/download/Zentavo_${version}_x64-setup.exe`, signature: 'not built here' },
  };
  if (linux) platforms['linux-x86_64'] = linux;
  return { version, notes: 'Test release', pub_date: '2026-12-01T12:00:00Z', platforms };
}
