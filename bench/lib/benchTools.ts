// Small helpers shared by the benchmarks: command-line numbers, medians and ratios, and putting
// interface modules, style rules and scripts into the running app's page.
import fs from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { startXvfb } from '../../e2e/lib/display.js';
import { APP_BINARY, REPO_ROOT, commandName, launchApp, memoryOf, waitFor, type App, type Browser } from '../../e2e/lib/index.js';
import type { ManagedProcess } from '../../e2e/lib/processes.js';

const args = process.argv.slice(2);

/** The number after `name` on the command line, or `fallback`; it must be positive. */
export function numberOption(name: string, fallback: number): number {
  const i = args.indexOf(name);
  const value = i >= 0 ? Number(args[i + 1]) : fallback;
  if (!Number.isFinite(value) || value <= 0) throw new Error(`${name} needs a positive number`);
  return value;
}

/** The text after `name` on the command line, or "". */
export function textOption(name: string): string {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] ?? '' : '';
}

export const flag = (name: string) => args.includes(name);

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

export const fmt = (n: number, digits = 0) => n.toFixed(digits);
export const ratio = (a: number, b: number) => (b > 0 ? `${(a / b).toFixed(2)}×` : 'n/a');
/** The median of the per-round ratios a[i] / b[i]. */
export const pairedRatio = (a: number[], b: number[]) => median(a.map((x, i) => x / b[i])).toFixed(2) + '×';

/** The part of esbuild's interface used here. */
interface EsbuildApi {
  build(options: Record<string, unknown>): Promise<{ outputFiles: { text: string }[] }>;
}

/**
 * Puts an interface module (a path under ui/) into the page as `window[globalName]`, bundled and
 * minified with esbuild the way the app's build does, so that the page runs the same code.
 */
export async function injectUiModule(browser: Browser, modulePath: string, globalName: string): Promise<void> {
  // esbuild comes with the end-to-end tools (tsx runs on it).
  const { build } = createRequire(path.join(REPO_ROOT, 'e2e', 'package.json'))('esbuild') as EsbuildApi;
  const bundled = await build({
    entryPoints: [path.join(REPO_ROOT, 'ui', modulePath)],
    bundle: true,
    write: false,
    minify: true,
    format: 'iife',
    globalName,
    target: 'es2022',
    // The build settings the interface reads, as the app's build defines them by default.
    define: {
      __APP_VERSION__: JSON.stringify('bench'),
      __WEBSITE_BASE_URL__: JSON.stringify(''),
      __MAX_REPLY_MB__: process.env.ZENTAVO_MAX_REPLY_MB || '256',
    },
  });
  await browser.execute(`${bundled.outputFiles[0].text}; window.${globalName} = ${globalName};`);
}

/** Adds style rules to the page (to try a change without a rebuild); does nothing for "". */
export async function addStyle(browser: Browser, css: string): Promise<void> {
  if (!css) return;
  await browser.execute(`const s = document.createElement('style'); s.textContent = arguments[0]; document.head.append(s);`, css);
  process.stderr.write(`extra style: ${css}\n`);
}

/**
 * Runs a page script (the body of an async function after `helpers`, with `args` its arguments)
 * and returns its result. The script is started, then polled: it may keep the page busy for
 * longer than one WebDriver call waits.
 */
export async function runInPage<T>(browser: Browser, helpers: string, body: string, values: unknown[], limitMs: number, pollMs: number): Promise<T> {
  await browser.execute(
    `${helpers}
     const args = arguments;
     window.__ztDone = null;
     (async () => { ${body} })().then((value) => { window.__ztDone = { value }; }, (e) => { window.__ztDone = { failure: String(e) + ' ' + String(e && e.stack) }; });`,
    ...values,
  );
  const result = await waitFor('a page script', async () => ((await browser.execute('return window.__ztDone;')) as { value?: T; failure?: string } | null) ?? undefined, limitMs, pollMs);
  if (result.failure !== undefined) throw new Error(`page script failed: ${result.failure}`);
  return result.value as T;
}

/**
 * Runs `measure` with the test build started (in its own Xvfb unless ZT_E2E_DISPLAY names one)
 * in a 1400 × 900 window, and ends everything afterwards.
 */
export async function withBenchApp(measure: (app: App) => Promise<void>): Promise<void> {
  await fs.access(APP_BINARY).catch(() => {
    throw new Error(`${APP_BINARY} is missing: run scripts/build.sh test`);
  });
  let xvfb: ManagedProcess | undefined;
  if (!process.env.ZT_E2E_DISPLAY) {
    const started = await startXvfb();
    xvfb = started.process;
    process.env.ZT_E2E_DISPLAY = started.display;
  }
  let app: App | undefined;
  try {
    app = await launchApp();
    await app.browser.setWindowSize(1400, 900);
    await measure(app);
  } finally {
    await app?.close();
    await xvfb?.stop();
  }
}

/** PSS in KiB of the app's web processes (the page's process), summed. */
export async function pageProcessPssKiB(app: App): Promise<number> {
  const pids: number[] = [];
  for (const pid of await app.appProcesses()) {
    if ((await commandName(pid)).startsWith('WebKitWebProc')) pids.push(pid);
  }
  if (pids.length === 0) throw new Error('no web process of the app found');
  return (await memoryOf(pids)).pssKiB;
}

/**
 * Page-side helper: `watchTasks()` starts a chain of posted messages and returns a function that
 * stops it and gives the longest gap between two of them: the longest time the page's main thread
 * could not run anything else (a task, or a rendering update with its style, layout and paint).
 */
export const TASK_WATCH = `
  const watchTasks = () => {
    const channel = new MessageChannel();
    let last = performance.now();
    let longest = 0;
    let running = true;
    channel.port1.onmessage = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (running) channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
    return () => {
      running = false;
      return Math.max(longest, performance.now() - last);
    };
  };`;

/**
 * Page-side helper: `traceCallbacks()` wraps the callbacks the page hands to the engine from then
 * on (animation frames, timers, resize, intersection and mutation observers) and returns a
 * function that undoes the wrapping and gives, per callback (its kind and the start of its source),
 * the calls and the time they took, longest first. A poor man's profile of what runs between
 * frames; promise jobs and event handlers are not seen.
 */
export const CALLBACK_TRACE = `
  const traceCallbacks = () => {
    const times = new Map();
    const timed = (kind, fn) => function (...a) {
      const t0 = performance.now();
      try { return fn.apply(this, a); } finally {
        const key = kind + ' ' + String(fn).replace(/\\s+/g, ' ').slice(0, 90);
        const entry = times.get(key) ?? { calls: 0, ms: 0 };
        entry.calls++;
        entry.ms += performance.now() - t0;
        times.set(key, entry);
      }
    };
    const saved = { raf: window.requestAnimationFrame, st: window.setTimeout, RO: window.ResizeObserver, IO: window.IntersectionObserver, MO: window.MutationObserver };
    window.requestAnimationFrame = (fn) => saved.raf.call(window, timed('frame', fn));
    window.setTimeout = (fn, ms, ...a) => saved.st.call(window, typeof fn === 'function' ? timed('timer', fn) : fn, ms, ...a);
    window.ResizeObserver = class extends saved.RO { constructor(fn) { super(timed('resize', fn)); } };
    window.IntersectionObserver = class extends saved.IO { constructor(fn, o) { super(timed('intersection', fn), o); } };
    window.MutationObserver = class extends saved.MO { constructor(fn) { super(timed('mutation', fn)); } };
    return () => {
      window.requestAnimationFrame = saved.raf;
      window.setTimeout = saved.st;
      window.ResizeObserver = saved.RO;
      window.IntersectionObserver = saved.IO;
      window.MutationObserver = saved.MO;
      return [...times].map(([key, v]) => ({ key, ...v })).sort((a, b) => b.ms - a.ms);
    };
  };`;
