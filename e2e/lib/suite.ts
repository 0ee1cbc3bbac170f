import { after, before } from 'node:test';
import { launchApp, type App, type LaunchOptions } from './app.js';

export interface SuiteAppOptions {
  launch?: LaunchOptions;
  /** Window size in pixels, width then height. */
  window?: [number, number];
  /** Runs after the suite's tests, before the app ends. */
  cleanUp?: (app: App) => Promise<void>;
}

/**
 * Starts one app for the tests of the surrounding suite and ends it after them. Returns the
 * running app (the same object across restarts).
 */
export function appPerSuite(options: SuiteAppOptions = {}): () => App {
  let app: App | undefined;
  before(async () => {
    app = await launchApp(options.launch);
    if (options.window) await app.browser.setWindowSize(...options.window);
  });
  after(async () => {
    if (app && options.cleanUp) await options.cleanUp(app);
    await app?.close();
  });
  return () => {
    if (!app) throw new Error('the app is not running');
    return app;
  };
}
