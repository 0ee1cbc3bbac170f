// Highlight kinds of the compare view and the character-level marking of changed texts.

export type HighlightKind = 'onlyA' | 'onlyB' | 'changed';

export const HIGHLIGHT_CLASS: Readonly<Record<HighlightKind, string>> = {
  onlyA: 'json-compare-only-a',
  onlyB: 'json-compare-only-b',
  changed: 'json-compare-diff',
};

export interface TextSegment {
  text: string;
  equal: boolean;
}

/** Above this product of the two lengths the marking falls back to prefix and suffix. */
export const LCS_PRODUCT_LIMIT = 250000;

/**
 * Splits `shown` into segments that it shares with `peer` (equal) and segments that it does not.
 * Lengths count UTF-16 code units.
 */
export function markStringDiff(shown: string, peer: string): TextSegment[] {
  if (shown === peer) return shown === '' ? [] : [{ text: shown, equal: true }];
  if (shown === '') return [];
  if (peer === '') return [{ text: shown, equal: false }];
  const n = shown.length;
  const m = peer.length;
  if (n * m > LCS_PRODUCT_LIMIT) return prefixSuffixSegments(shown, peer);
  return lcsSegments(shown, peer);
}

function prefixSuffixSegments(shown: string, peer: string): TextSegment[] {
  const n = shown.length;
  const m = peer.length;
  let prefix = 0;
  const maxPrefix = Math.min(n, m);
  while (prefix < maxPrefix && shown.charCodeAt(prefix) === peer.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  const maxSuffix = Math.min(n, m) - prefix;
  while (suffix < maxSuffix && shown.charCodeAt(n - 1 - suffix) === peer.charCodeAt(m - 1 - suffix)) suffix++;
  const segments: TextSegment[] = [];
  if (prefix > 0) segments.push({ text: shown.slice(0, prefix), equal: true });
  if (n - suffix > prefix) segments.push({ text: shown.slice(prefix, n - suffix), equal: false });
  if (suffix > 0) segments.push({ text: shown.slice(n - suffix), equal: true });
  return segments.length > 0 ? segments : [{ text: shown, equal: true }];
}

function lcsSegments(shown: string, peer: string): TextSegment[] {
  const n = shown.length;
  const m = peer.length;
  const width = m + 1;
  // Values never exceed min(n, m), which stays far below 65535 under the product limit.
  const table = new Uint16Array((n + 1) * width);
  for (let i = 1; i <= n; i++) {
    const ci = shown.charCodeAt(i - 1);
    const row = i * width;
    const prev = row - width;
    for (let j = 1; j <= m; j++) {
      if (ci === peer.charCodeAt(j - 1)) table[row + j] = table[prev + j - 1] + 1;
      else {
        const up = table[prev + j];
        const left = table[row + j - 1];
        table[row + j] = up >= left ? up : left;
      }
    }
  }
  // equalAt[k] tells whether shown[k] belongs to the common subsequence.
  const equalAt = new Uint8Array(n);
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && shown.charCodeAt(i - 1) === peer.charCodeAt(j - 1)) {
      equalAt[i - 1] = 1;
      i--;
      j--;
    } else if (j > 0 && (i === 0 || table[i * width + j - 1] >= table[(i - 1) * width + j])) {
      j--;
    } else {
      i--;
    }
  }
  const segments: TextSegment[] = [];
  let start = 0;
  for (let k = 1; k <= n; k++) {
    if (k === n || equalAt[k] !== equalAt[start]) {
      segments.push({ text: shown.slice(start, k), equal: equalAt[start] === 1 });
      start = k;
    }
  }
  return segments;
}
