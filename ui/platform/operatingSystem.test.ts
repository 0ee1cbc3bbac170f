import { describe, expect, it } from 'vitest';
import { detectOperatingSystem } from './operatingSystem';

describe('detectOperatingSystem', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'Win32', 'windows'],
    ['Mozilla/5.0', 'Win64', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'MacIntel', 'macos'],
    ['Mozilla/5.0', 'Darwin', 'macos'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'Linux x86_64', 'linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', '', 'linux'],
    ['Mozilla/5.0', '', 'unknown'],
    // Windows wins over everything, macOS over Linux.
    ['Mozilla/5.0 (X11; Linux) darwin', 'windows', 'windows'],
    ['Mac OS X11', '', 'macos'],
  ])('%s / %s is %s', (userAgent, platform, expected) => {
    expect(detectOperatingSystem(userAgent, platform)).toBe(expected);
  });
});
