// The concrete index names an action is sent to, and the requests that carry them.
import { hasWildcard, wildcardMatches } from './indexMatch';

/** A path beyond this many characters is split over several requests (servers refuse long lines). */
export const MAX_NAMES_PATH_LENGTH = 3000;

/** Whether a target text names more than one index by pattern (never sent as a delete target). */
export function isPatternTarget(target: string): boolean {
  const trimmed = target.trim();
  return trimmed === '' || trimmed === '_all' || hasWildcard(trimmed) || trimmed.includes(',') || trimmed.startsWith('-');
}

/**
 * The concrete names a comma-separated target stands for, among the known names, once each in
 * the order of `known`. `_all` and `*` stand for all; a name not known stands for nothing.
 */
export function expandTargets(target: string, known: readonly string[]): string[] {
  const parts = target.split(',').map((part) => part.trim()).filter((part) => part !== '');
  const chosen = new Set<string>();
  for (const part of parts) {
    if (part === '_all') {
      for (const name of known) chosen.add(name);
    } else if (hasWildcard(part)) {
      for (const name of known) if (wildcardMatches(part, name)) chosen.add(name);
    } else if (known.includes(part)) {
      chosen.add(part);
    }
  }
  return known.filter((name) => chosen.has(name));
}

/**
 * The names in groups whose encoded, comma-joined text stays within `maxLength`; a single name
 * longer than that gets a group of its own.
 */
export function groupNamesForPaths(names: readonly string[], maxLength = MAX_NAMES_PATH_LENGTH): string[][] {
  const groups: string[][] = [];
  let group: string[] = [];
  let length = 0;
  for (const name of names) {
    const encoded = encodeURIComponent(name).length;
    const added = group.length === 0 ? encoded : length + 1 + encoded;
    if (group.length > 0 && added > maxLength) {
      groups.push(group);
      group = [];
      length = 0;
    }
    length = group.length === 0 ? encoded : length + 1 + encoded;
    group.push(name);
  }
  if (group.length > 0) groups.push(group);
  return groups;
}

/** The path segment naming these indexes: each name encoded, joined by commas. */
export function namesSegment(names: readonly string[]): string {
  return names.map((name) => encodeURIComponent(name)).join(',');
}

/** Whether a name would be widened or misread by the cluster if put in a path as it is. */
export function hasUnsafeName(name: string): boolean {
  return name === '' || name === '_all' || name.startsWith('_') || name.startsWith('-') || hasWildcard(name) || name.includes(',') || name === '.' || name === '..';
}
