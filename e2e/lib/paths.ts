import path from 'node:path';
import { fileURLToPath } from 'node:url';

/** The repository checkout this harness belongs to. */
export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

/** The test build (WebDriver automation compiled in); ZT_APP_BINARY overrides it. */
export const APP_BINARY = process.env.ZT_APP_BINARY || path.join(REPO_ROOT, 'build', 'test', 'zentavo');

/** The folder, under XDG_DATA_HOME, where the app keeps its web view data. */
export const APP_ID = 'com.zentavo.desktop';

/** The fixed origin the interface is served from. */
export const APP_ORIGIN = 'zentavo://app';
