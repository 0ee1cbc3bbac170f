export type OperatingSystem = 'windows' | 'macos' | 'linux' | 'unknown';

export function detectOperatingSystem(userAgent: string, platform: string): OperatingSystem {
  const text = `${userAgent} ${platform}`.toLowerCase();
  const has = (...words: string[]) => words.some((word) => text.includes(word));
  if (has('windows', 'win32', 'win64')) return 'windows';
  if (has('macintosh', 'mac os', 'darwin')) return 'macos';
  if (has('linux', 'x11')) return 'linux';
  return 'unknown';
}

/** The operating system of the running web view. */
export function currentOperatingSystem(): OperatingSystem {
  return detectOperatingSystem(navigator.userAgent ?? '', navigator.platform ?? '');
}
