// Process facts from /proc: start times, process trees and memory.
import fs from 'node:fs/promises';

const CLOCK_TICKS = 100; // USER_HZ on Linux

async function statFields(pid: number): Promise<string[] | undefined> {
  const text = await fs.readFile(`/proc/${pid}/stat`, 'utf8').catch(() => undefined);
  if (!text) return undefined;
  // Fields after "pid (comm)"; comm may contain spaces and parentheses.
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

/** pid → parent pid for every process. */
async function parents(): Promise<Map<number, number>> {
  const map = new Map<number, number>();
  for (const name of await fs.readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const fields = await statFields(Number(name));
    if (fields) map.set(Number(name), Number(fields[1]));
  }
  return map;
}

/** `pid` and all its descendants that are still running. */
export async function processTree(pid: number): Promise<number[]> {
  const map = await parents();
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) {
    for (const [child, parent] of map) if (parent === tree[i]) tree.push(child);
  }
  return tree.filter((p) => map.has(p));
}

/** When a process started, in milliseconds since 1970 (10 ms resolution). */
export async function processStartEpochMs(pid: number): Promise<number> {
  const stat = await fs.readFile('/proc/stat', 'utf8');
  const bootTime = Number(/^btime (\d+)$/m.exec(stat)?.[1]);
  const fields = await statFields(pid);
  if (!fields) throw new Error(`process ${pid} is gone`);
  return bootTime * 1000 + (Number(fields[19]) * 1000) / CLOCK_TICKS;
}

export async function executableOf(pid: number): Promise<string | undefined> {
  return fs.readlink(`/proc/${pid}/exe`).catch(() => undefined);
}

export async function commandName(pid: number): Promise<string> {
  return (await fs.readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '')).trim();
}

/** Resident and proportional set sizes in KiB, summed over `pids`. */
export async function memoryOf(pids: number[]): Promise<{ rssKiB: number; pssKiB: number; processes: number }> {
  let rssKiB = 0;
  let pssKiB = 0;
  let processes = 0;
  for (const pid of pids) {
    const text = await fs.readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => undefined);
    if (!text) continue;
    processes++;
    rssKiB += Number(/^Rss:\s+(\d+) kB$/m.exec(text)?.[1] ?? 0);
    pssKiB += Number(/^Pss:\s+(\d+) kB$/m.exec(text)?.[1] ?? 0);
  }
  return { rssKiB, pssKiB, processes };
}
