// Registers a URL handler the way a desktop does: a .desktop file in XDG_DATA_HOME/applications
// set as default for x-scheme-handler/<scheme> in XDG_CONFIG_HOME/mimeapps.list. Its Exec
// appends each URL it is given, one per line, to a file the test reads.
import fs from 'node:fs/promises';
import path from 'node:path';
import type { AppDirs } from './app.js';

export interface UrlHandler {
  /** The file the handler appends opened URLs to. */
  outputFile: string;
  /** The URLs opened so far. */
  opened(): Promise<string[]>;
}

export async function installUrlHandler(dirs: AppDirs, schemes: string[] = ['http', 'https']): Promise<UrlHandler> {
  const appsDir = path.join(dirs.dataHome, 'applications');
  await fs.mkdir(appsDir, { recursive: true });
  const outputFile = path.join(dirs.root, 'opened-urls.txt');
  const script = path.join(dirs.root, 'record-url.sh');
  await fs.writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${outputFile}'\n`, { mode: 0o755 });
  const mimeTypes = schemes.map((s) => `x-scheme-handler/${s}`);
  await fs.writeFile(
    path.join(appsDir, 'zentavo-test-browser.desktop'),
    ['[Desktop Entry]', 'Type=Application', 'Name=Test Browser', `Exec=${script} %u`, 'NoDisplay=true', `MimeType=${mimeTypes.join(';')};`, ''].join('\n'),
  );
  const defaults = mimeTypes.map((m) => `${m}=zentavo-test-browser.desktop`).join('\n');
  await fs.writeFile(path.join(dirs.configHome, 'mimeapps.list'), `[Default Applications]\n${defaults}\n`);
  return {
    outputFile,
    opened: async () => {
      const text = await fs.readFile(outputFile, 'utf8').catch(() => '');
      return text.split('\n').filter(Boolean);
    },
  };
}
