// Runs the end-to-end tests, test files two at a time, each file's apps on an Xvfb of the file's
// own: on a shared display, one file's windows appearing and closing move the keyboard focus and
// send pointer crossings to another file's window (a hover menu then closes under a resting
// pointer, a field refocused by the window selects its text).
//   node --import tsx run.ts [--summary FILE] [FILE or PART-OF-NAME …]
// Writes "PASSED FAILED" to FILE when --summary is given.
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

async function testFiles(dir: string): Promise<string[]> {
  const entries = await fs.readdir(dir, { withFileTypes: true }).catch(() => []);
  const files: string[] = [];
  for (const e of entries) {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) files.push(...(await testFiles(full)));
    else if (/\.test\.(ts|mts|js|mjs)$/.test(e.name)) files.push(full);
  }
  return files.sort();
}

function parseTap(text: string): { pass: number; fail: number; skipped: number } | undefined {
  const count = (name: string) => {
    const all = [...text.matchAll(new RegExp(`^# ${name} (\\d+)$`, 'gm'))];
    return all.length ? Number(all[all.length - 1][1]) : undefined;
  };
  const pass = count('pass');
  const fail = count('fail');
  if (pass === undefined || fail === undefined) return undefined;
  return { pass, fail: fail + (count('cancelled') ?? 0), skipped: (count('skipped') ?? 0) + (count('todo') ?? 0) };
}

async function main(): Promise<number> {
  const args = process.argv.slice(2);
  let summaryFile: string | undefined;
  const filters: string[] = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--summary') summaryFile = args[++i];
    else filters.push(args[i]);
  }
  const all = await testFiles(path.join(here, 'tests'));
  const files = filters.length
    ? all.filter((f) => filters.some((x) => path.resolve(x) === f || path.relative(here, f).includes(x)))
    : all;

  const env = { ...process.env };
  const tapFile = path.join(await fs.mkdtemp(path.join(os.tmpdir(), 'zentavo-e2e-run-')), 'report.tap');
  let code = 0;
  try {
    if (files.length > 0) {
      code = await new Promise<number>((resolve) => {
        const child = spawn(
          process.execPath,
          [
            '--import', 'tsx',
            '--test',
            `--test-concurrency=${process.env.ZT_E2E_CONCURRENCY || 2}`,
            `--test-timeout=${process.env.ZT_E2E_TEST_TIMEOUT_MS || 600000}`,
            '--test-reporter=spec', '--test-reporter-destination=stdout',
            '--test-reporter=tap', `--test-reporter-destination=${tapFile}`,
            ...files,
          ],
          { cwd: here, env, stdio: ['ignore', 'inherit', 'inherit'] },
        );
        const forward = (signal: NodeJS.Signals) => child.kill(signal);
        process.on('SIGINT', forward);
        process.on('SIGTERM', forward);
        child.on('exit', (c, signal) => resolve(c ?? (signal ? 1 : 0)));
      });
    }
  } catch (error) {
    console.error(error);
    code = 1;
  }
  const tap = await fs.readFile(tapFile, 'utf8').catch(() => '');
  await fs.rm(path.dirname(tapFile), { recursive: true, force: true });
  const counts = files.length === 0 ? { pass: 0, fail: 0, skipped: 0 } : parseTap(tap);
  const passed = counts?.pass ?? 0;
  let failed = counts?.fail ?? 1;
  if (code !== 0 && failed === 0) failed = 1;
  console.log(`e2e run: ${files.length} files, ${passed} passed, ${failed} failed, ${counts?.skipped ?? 0} skipped`);
  if (summaryFile) await fs.writeFile(summaryFile, `${passed} ${failed}\n`);
  return failed === 0 ? 0 : 1;
}

main().then(
  (code) => process.exit(code),
  (e) => {
    console.error(e);
    process.exit(1);
  },
);
