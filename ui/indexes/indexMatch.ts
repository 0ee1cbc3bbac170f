// The filter of the Indexes view: plain text is looked for anywhere in the name, a text with `*`
// or `?` must match the whole name. Letter case does not count. The matcher walks the pattern and
// the name without building a regular expression (the text is the person's, the names the cluster's).

/** Longer filter texts are cut here; no index name is longer. */
export const FILTER_MAX_LENGTH = 512;

export type IndexMatcher = (name: string) => boolean;

/** Whether the whole name matches the wildcard pattern (`*` any run, `?` one character). */
export function wildcardMatches(pattern: string, name: string): boolean {
  // The classic two-pointer walk: on a mismatch, go back to just after the last star, one
  // character further in the name. Time is bounded by pattern length × name length.
  let p = 0;
  let n = 0;
  let star = -1;
  let resume = 0;
  while (n < name.length) {
    const c = pattern[p];
    if (c === '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.length && (c === '?' || c === name[n])) {
      p++;
      n++;
    } else if (star !== -1) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (pattern[p] === '*') p++;
  return p === pattern.length;
}

export function hasWildcard(text: string): boolean {
  return text.includes('*') || text.includes('?');
}

/** The matcher for a filter text; every name matches a blank one. */
export function indexMatcher(filter: string): IndexMatcher {
  const needle = filter.slice(0, FILTER_MAX_LENGTH).trim().toLowerCase();
  if (needle === '') return () => true;
  if (hasWildcard(needle)) return (name) => wildcardMatches(needle, name.toLowerCase());
  return (name) => name.toLowerCase().includes(needle);
}
