// Small loopback servers for what no cluster does (broken peers, redirects, odd bodies).
import fs from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import type { AddressInfo } from 'node:net';
import { run } from './processes.js';

export interface TestServer {
  /** Base URL without a trailing slash, e.g. http://127.0.0.1:41234 */
  url: string;
  port: number;
  server: http.Server;
  close(): Promise<void>;
}

function listen(server: http.Server, scheme: 'http' | 'https'): Promise<TestServer> {
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as AddressInfo;
      resolve({
        url: `${scheme}://127.0.0.1:${port}`,
        port,
        server,
        close: () =>
          new Promise<void>((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}

export function startHttpServer(handler: http.RequestListener): Promise<TestServer> {
  return listen(http.createServer(handler), 'http');
}

export interface Certificate {
  cert: string;
  key: string;
}

/** A throw-away self-signed certificate for 127.0.0.1 made with openssl. */
export async function selfSignedCertificate(): Promise<Certificate> {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-cert-'));
  try {
    const key = path.join(dir, 'key.pem');
    const cert = path.join(dir, 'cert.pem');
    await run('openssl', [
      'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-sha256', '-days', '2',
      '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost',
      '-keyout', key, '-out', cert,
    ]);
    return { cert: await fs.readFile(cert, 'utf8'), key: await fs.readFile(key, 'utf8') };
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}

export async function startHttpsServer(handler: http.RequestListener, certificate?: Certificate): Promise<TestServer> {
  const { cert, key } = certificate ?? (await selfSignedCertificate());
  return listen(https.createServer({ cert, key }, handler) as unknown as http.Server, 'https');
}

/** Reads a request body completely. */
export function readBody(req: http.IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const parts: Buffer[] = [];
    req.on('data', (c: Buffer) => parts.push(c));
    req.on('end', () => resolve(Buffer.concat(parts)));
    req.on('error', reject);
  });
}
