// The X display the apps run on: every test file starts an Xvfb of its own (ZT_E2E_DISPLAY, when
// set, names a display to use instead).
import { detachFromEventLoop, startProcess, type ManagedProcess } from './processes.js';

let own: Promise<string> | undefined;
let ownProcess: ManagedProcess | undefined;

export function startXvfb(): Promise<{ display: string; process: ManagedProcess }> {
  const xvfb = startProcess('Xvfb', 'Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp', '-noreset'], {
    extraFds: 1,
  });
  return new Promise((resolve, reject) => {
    let text = '';
    const fd3 = xvfb.child.stdio[3] as NodeJS.ReadableStream | null;
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${xvfb.output()}`)), 15000);
    fd3?.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      const match = /^(\d+)\n/.exec(text);
      if (match) {
        clearTimeout(timer);
        resolve({ display: `:${match[1]}`, process: xvfb });
      }
    });
    xvfb.child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited with ${code}: ${xvfb.output()}`));
    });
  });
}

export async function ensureDisplay(): Promise<string> {
  const given = process.env.ZT_E2E_DISPLAY;
  if (given) return given;
  own ??= startXvfb().then(({ display, process: p }) => {
    ownProcess = p;
    detachFromEventLoop(p);
    return display;
  });
  return own;
}

export async function stopOwnDisplay(): Promise<void> {
  await ownProcess?.stop();
  own = undefined;
  ownProcess = undefined;
}
