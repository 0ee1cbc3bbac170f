// The index names an action is sent to: only concrete names (the rows chosen on screen, never a
// pattern the cluster would widen), in paths of bounded length.
import { hasWildcard } from './indexMatch';

/** A path beyond this many characters is split over several requests (servers refuse long lines). */
export const MAX_NAMES_PATH_LENGTH = 3000;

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
