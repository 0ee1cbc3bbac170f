// Child processes of the harness: each runs in its own process group so that stopping it also
// ends whatever it started (WebKitWebDriver starts the app, the app starts WebKit's helpers).
import { spawn, type ChildProcess, type StdioOptions } from 'node:child_process';
import net from 'node:net';

const DEBUG = process.env.ZT_E2E_DEBUG === '1';
const live = new Set<ChildProcess>();

// Last resort when the test process ends without tearing down: no process may outlive the run.
function killAll() {
  for (const child of live) {
    try {
      if (child.pid) process.kill(-child.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
}
process.on('exit', killAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'] as const) {
  process.once(signal, () => {
    killAll();
    process.exit(128 + (signal === 'SIGINT' ? 2 : signal === 'SIGTERM' ? 15 : 1));
  });
}

/** Lets the test process end while `p` still runs (it is still killed when the process ends). */
export function detachFromEventLoop(p: ManagedProcess): void {
  p.child.unref();
  for (const stream of p.child.stdio) {
    (stream as { unref?: () => void } | null)?.unref?.();
  }
}

export interface ManagedProcess {
  readonly name: string;
  readonly child: ChildProcess;
  /** The last 64 KiB of standard output and error, for failure messages. */
  output(): string;
  exited(): boolean;
  /** Ends the whole process group: SIGTERM, then SIGKILL after `graceMs`. */
  stop(graceMs?: number): Promise<void>;
}

export interface StartOptions {
  env?: NodeJS.ProcessEnv;
  cwd?: string;
  /** Text written to standard input, which is then closed. */
  stdin?: string;
  /** Extra pipes after stdio (e.g. fd 3 for Xvfb -displayfd). */
  extraFds?: number;
}

export function startProcess(name: string, command: string, args: string[], options: StartOptions = {}): ManagedProcess {
  const stdio: StdioOptions = [options.stdin === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe'];
  for (let i = 0; i < (options.extraFds ?? 0); i++) stdio.push('pipe');
  const child = spawn(command, args, { env: options.env ?? process.env, cwd: options.cwd, stdio, detached: true });
  live.add(child);
  let log = '';
  const keep = (chunk: Buffer) => {
    log = (log + chunk.toString('utf8')).slice(-65536);
    if (DEBUG) process.stderr.write(`[${name}] ${chunk.toString('utf8')}`);
  };
  child.stdout?.on('data', keep);
  child.stderr?.on('data', keep);
  child.on('error', (e) => keep(Buffer.from(`spawn error: ${e.message}\n`)));
  let done = false;
  const exit = new Promise<void>((resolve) => {
    child.on('exit', () => {
      done = true;
      live.delete(child);
      resolve();
    });
    child.on('error', () => {
      done = true;
      live.delete(child);
      resolve();
    });
  });
  if (options.stdin !== undefined) {
    child.stdin?.on('error', () => {});
    child.stdin?.end(options.stdin);
  }
  const signalGroup = (signal: NodeJS.Signals) => {
    if (!child.pid) return;
    try {
      process.kill(-child.pid, signal);
    } catch {
      /* the group is gone */
    }
  };
  return {
    name,
    child,
    output: () => log,
    exited: () => done,
    async stop(graceMs = 3000) {
      // Even when the leader has exited, members of its group (helpers) may still run.
      signalGroup('SIGTERM');
      if (!done) {
        const timer = new Promise<'timeout'>((r) => setTimeout(() => r('timeout'), graceMs).unref());
        if ((await Promise.race([exit.then(() => 'exit' as const), timer])) === 'timeout') {
          signalGroup('SIGKILL');
          await exit;
        }
      }
      signalGroup('SIGKILL');
      live.delete(child);
    },
  };
}

/** Runs a command to completion; rejects with its output when it fails. */
export function run(command: string, args: string[], options: { env?: NodeJS.ProcessEnv; cwd?: string; input?: string } = {}): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: options.env ?? process.env, cwd: options.cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (c: Buffer) => (out += c.toString()));
    child.stderr.on('data', (c: Buffer) => (err += c.toString()));
    child.on('error', reject);
    child.on('exit', (code) =>
      code === 0 ? resolve(out) : reject(new Error(`${command} ${args.join(' ')} exited with ${code}: ${err || out}`)),
    );
    // A command that ends before reading its input breaks the pipe; its exit status tells.
    child.stdin.on('error', () => {});
    child.stdin.end(options.input ?? '');
  });
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/** Polls `probe` until it returns a value other than undefined/false, or throws after `timeoutMs`. */
export async function waitFor<T>(what: string, probe: () => Promise<T | undefined | false> | T | undefined | false, timeoutMs = 20000, intervalMs = 100): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value as T;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > deadline) {
      const reason = lastError instanceof Error ? `: ${lastError.message}` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${reason}`);
    }
    await sleep(intervalMs);
  }
}
