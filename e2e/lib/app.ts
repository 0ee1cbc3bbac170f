// Launching the real app under WebKitWebDriver, each launch in a fresh home folder with its own
// D-Bus session and keyring. See e2e/README.md for the API.
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { remote } from 'webdriverio';
import { startDesktopSession, type DesktopSession } from './desktop.js';
import { ensureDisplay } from './display.js';
import { APP_BINARY, APP_ID } from './paths.js';
import { executableOf, processTree } from './procfs.js';
import { freePort, startProcess, waitFor, type ManagedProcess } from './processes.js';

export type Browser = WebdriverIO.Browser;

export interface AppDirs {
  /** Temporary folder holding everything below; removed by close(). */
  root: string;
  home: string;
  dataHome: string;
  configHome: string;
  cacheHome: string;
  runtimeDir: string;
  /** The XDG Downloads folder of this launch (HOME/Downloads, declared in user-dirs.dirs). */
  downloadsDir: string;
  /** Where the app keeps its web view data: XDG_DATA_HOME/com.zentavo.desktop. */
  dataDir: string;
}

/** When launchApp returns and after restart(): 'mounted' waits for the interface to mount into #app. */
export type ReadyState = 'mounted' | 'loaded' | 'none';

export interface LaunchOptions {
  /** Extra command-line arguments for the app. */
  args?: string[];
  /** Extra environment for the app (undefined values remove a variable). */
  env?: Record<string, string | undefined>;
  /** Runs after the folders exist and before anything starts (write .desktop files, seed data…). */
  prepare?: (dirs: AppDirs) => void | Promise<void>;
  /** Defaults to build/test/zentavo or ZT_APP_BINARY. */
  binary?: string;
  ready?: ReadyState;
  /** false: no Secret Service on the bus (the credential operations must then fail). */
  keyring?: boolean;
  /** Milliseconds to wait for the app to be ready. */
  readyTimeoutMs?: number;
}

export interface App {
  /** The WebdriverIO session; the same object stays valid across restart(). */
  readonly browser: Browser;
  readonly dirs: AppDirs;
  readonly dataDir: string;
  readonly downloadsDir: string;
  /** The environment the app runs with (HOME, XDG_*, DISPLAY, DBUS_SESSION_BUS_ADDRESS…). */
  readonly env: NodeJS.ProcessEnv;
  /** Ends the app and starts it again with the same folders, D-Bus session and keyring. */
  restart(options?: { ready?: ReadyState }): Promise<void>;
  /** Ends the app and everything started for it, and removes its folders (unless ZT_E2E_KEEP=1). */
  close(): Promise<void>;
  /** Output of WebKitWebDriver and the app so far (for failure messages). */
  log(): string;
  /** The running app's process id (the app binary started by WebKitWebDriver). */
  appPid(): Promise<number>;
  /** The app and every process it started (WebKit's web, network and GPU processes). */
  appProcesses(): Promise<number[]>;
}

const MOUNTED = `return document.readyState === 'complete' && location.protocol === 'zentavo:' && !!document.querySelector('#app > *');`;
const LOADED = `return document.readyState === 'complete' && location.protocol === 'zentavo:';`;

export async function waitUntilReady(browser: Browser, ready: ReadyState = 'mounted', timeoutMs = 30000): Promise<void> {
  if (ready === 'none') return;
  const script = ready === 'mounted' ? MOUNTED : LOADED;
  await waitFor(`the app to be ${ready}`, async () => (await browser.execute(script)) === true, timeoutMs, 100);
}

async function findAppPid(driver: ManagedProcess, binary: string): Promise<number> {
  const wanted = await fs.realpath(binary);
  const pids = driver.child.pid ? await processTree(driver.child.pid) : [];
  for (const pid of pids) if ((await executableOf(pid)) === wanted) return pid;
  throw new Error(`the app (${binary}) is not running`);
}

async function makeDirs(): Promise<AppDirs> {
  const root = await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-e2e-'));
  const home = path.join(root, 'home');
  const dirs: AppDirs = {
    root,
    home,
    dataHome: path.join(home, '.local', 'share'),
    configHome: path.join(home, '.config'),
    cacheHome: path.join(home, '.cache'),
    runtimeDir: path.join(root, 'run'),
    downloadsDir: path.join(home, 'Downloads'),
    dataDir: path.join(home, '.local', 'share', APP_ID),
  };
  for (const dir of [dirs.dataHome, dirs.configHome, dirs.cacheHome, dirs.downloadsDir]) await fs.mkdir(dir, { recursive: true });
  await fs.mkdir(dirs.runtimeDir, { mode: 0o700 });
  await fs.writeFile(path.join(dirs.configHome, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  return dirs;
}

function appEnvironment(dirs: AppDirs, display: string, extra: LaunchOptions['env']): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {};
  // Only what a desktop session would have; nothing of the outer session leaks in.
  for (const name of ['PATH', 'LANG', 'LC_ALL', 'TZ', 'USER', 'LOGNAME', 'SHELL', 'TMPDIR']) {
    if (process.env[name] !== undefined) env[name] = process.env[name];
  }
  Object.assign(env, {
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.dataHome,
    XDG_CONFIG_HOME: dirs.configHome,
    XDG_CACHE_HOME: dirs.cacheHome,
    XDG_RUNTIME_DIR: dirs.runtimeDir,
    DISPLAY: display,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
  });
  for (const [name, value] of Object.entries(extra ?? {})) {
    if (value === undefined) delete env[name];
    else env[name] = value;
  }
  return env;
}

export async function launchApp(options: LaunchOptions = {}): Promise<App> {
  const binary = options.binary ?? APP_BINARY;
  await fs.access(binary).catch(() => {
    throw new Error(`app binary not found: ${binary} (build it with scripts/build.sh test)`);
  });
  const dirs = await makeDirs();
  let desktop: DesktopSession | undefined;
  let driver: ManagedProcess | undefined;
  let browser: Browser | undefined;
  const cleanup = async () => {
    if (browser) await Promise.race([browser.deleteSession().catch(() => {}), new Promise((r) => setTimeout(r, 10000).unref())]);
    await driver?.stop();
    await desktop?.stop();
    if (process.env.ZT_E2E_KEEP !== '1') await fs.rm(dirs.root, { recursive: true, force: true });
    else process.stderr.write(`[e2e] kept ${dirs.root}\n`);
  };
  try {
    await options.prepare?.(dirs);
    const display = await ensureDisplay();
    const baseEnv = appEnvironment(dirs, display, options.env);
    desktop = await startDesktopSession(baseEnv, dirs.runtimeDir, { keyring: options.keyring });
    const env: NodeJS.ProcessEnv = { ...baseEnv, DBUS_SESSION_BUS_ADDRESS: desktop.busAddress };
    const port = await freePort();
    driver = startProcess('WebKitWebDriver', 'WebKitWebDriver', [`--port=${port}`], { env });
    await waitFor('WebKitWebDriver', async () => {
      if (driver?.exited()) throw new Error(`WebKitWebDriver exited: ${driver.output()}`);
      const res = await fetch(`http://127.0.0.1:${port}/status`).catch(() => undefined);
      return res?.ok;
    }, 15000, 50);
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: process.env.ZT_E2E_DEBUG === '1' ? 'info' : 'silent',
      connectionRetryCount: 0,
      connectionRetryTimeout: 120000,
      capabilities: {
        'webkitgtk:browserOptions': { binary, args: options.args ?? [] },
        'wdio:enforceWebDriverClassic': true,
        timeouts: { script: 180000, pageLoad: 60000, implicit: 0 },
      } as WebdriverIO.Capabilities,
    });
    const readyTimeout = options.readyTimeoutMs ?? 30000;
    await waitUntilReady(browser, options.ready, readyTimeout);
    const session = browser;
    const sessionDriver = driver;
    let closed = false;
    return {
      browser: session,
      dirs,
      dataDir: dirs.dataDir,
      downloadsDir: dirs.downloadsDir,
      env,
      log: () => sessionDriver.output(),
      appPid: () => findAppPid(sessionDriver, binary),
      appProcesses: async () => processTree(await findAppPid(sessionDriver, binary)),
      async restart(restartOptions = {}) {
        await session.reloadSession();
        await waitUntilReady(session, restartOptions.ready ?? options.ready, readyTimeout);
      },
      async close() {
        if (closed) return;
        closed = true;
        await cleanup();
      },
    };
  } catch (e) {
    const log = driver?.output() ?? '';
    await cleanup().catch(() => {});
    const message = e instanceof Error ? e.message : String(e);
    throw new Error(`launchApp failed: ${message}${log ? `\n--- WebKitWebDriver and app output ---\n${log}` : ''}`);
  }
}
