// JSON read one line at a time. A JSON string cannot hold a line break, so every line starts
// outside any string: a line can be coloured, and a bracket's partner found, from the lines near
// it alone, without parsing the text before them. Used for bodies too large to parse per keystroke.
import type { Text } from '@codemirror/state';

export type JsonTokenKind = 'key' | 'string' | 'literal';

export interface JsonToken {
  /** Offsets within the line. */
  from: number;
  to: number;
  kind: JsonTokenKind;
}

const QUOTE = 34;
const BACKSLASH = 92;
const COLON = 58;
const LITERAL_START = /[-0-9tfn]/;
const LITERAL = /(?:-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][-+]?\d+)?|true|false|null)(?![\w.])/y;

/** Where the string opened at `start` ends (after its closing quote, or the line's end). */
function stringEnd(line: string, start: number): number {
  for (let i = start + 1; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c === BACKSLASH) i++;
    else if (c === QUOTE) return i + 1;
  }
  return line.length;
}

function isSpace(c: number): boolean {
  return c === 32 || c === 9 || c === 13;
}

/** The strings (keys apart), numbers, booleans and nulls of one line of JSON. */
export function jsonLineTokens(line: string): JsonToken[] {
  const tokens: JsonToken[] = [];
  for (let i = 0; i < line.length; ) {
    const c = line.charCodeAt(i);
    if (c === QUOTE) {
      const end = stringEnd(line, i);
      let next = end;
      while (next < line.length && isSpace(line.charCodeAt(next))) next++;
      tokens.push({ from: i, to: end, kind: line.charCodeAt(next) === COLON ? 'key' : 'string' });
      i = end;
      continue;
    }
    if (LITERAL_START.test(line[i]) && (i === 0 || !/[\w.]/.test(line[i - 1]))) {
      LITERAL.lastIndex = i;
      const match = LITERAL.exec(line);
      if (match) {
        tokens.push({ from: i, to: i + match[0].length, kind: 'literal' });
        i += match[0].length;
        continue;
      }
    }
    i++;
  }
  return tokens;
}

/** Offsets of the brackets of one line that stand outside strings. */
export function lineBrackets(line: string): number[] {
  const found: number[] = [];
  for (let i = 0; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c === QUOTE) i = stringEnd(line, i) - 1;
    else if (c === 123 || c === 125 || c === 91 || c === 93) found.push(i);
  }
  return found;
}

const PARTNER: Record<string, string> = { '{': '}', '[': ']', '}': '{', ']': '[' };
const isOpener = (char: string) => char === '{' || char === '[';

/** Whether this position holds a bracket outside strings, read from its line. */
export function bracketAt(doc: Text, position: number, longestLine: number): boolean {
  if (position < 0 || position >= doc.length) return false;
  const line = doc.lineAt(position);
  return line.length <= longestLine && lineBrackets(line.text).includes(position - line.from);
}

/**
 * The partner of the bracket (outside strings) at `position`, reading at most `limit` characters
 * of lines away from it, and no line longer than `longestLine`; none when it is not found there.
 * Brackets of the other kind are not counted.
 */
export function bracketPartner(doc: Text, position: number, limit: number, longestLine: number): number | null {
  if (!bracketAt(doc, position, longestLine)) return null;
  const self = doc.sliceString(position, position + 1);
  const other = PARTNER[self];
  const forward = isOpener(self);
  let depth = 0;
  let read = 0;
  for (let number = doc.lineAt(position).number; number >= 1 && number <= doc.lines; number += forward ? 1 : -1) {
    const line = doc.line(number);
    if (line.length > longestLine) return null;
    const brackets = lineBrackets(line.text);
    if (!forward) brackets.reverse();
    for (const offset of brackets) {
      const at = line.from + offset;
      if (forward ? at < position : at > position) continue;
      const char = line.text[offset];
      if (char === self) depth++;
      else if (char === other && --depth === 0) return at;
    }
    read += line.length + 1;
    if (read > limit) return null;
  }
  return null;
}

/** Finds the partner of the bracket at a position, or null (see bracketPartner). */
export type PartnerOf = (position: number) => number | null;

/** The pair at the caret, or the pair of an opening bracket just before it, in text order. */
export function caretPairInLines(doc: Text, caret: number, partnerOf: PartnerOf): [number, number] | null {
  for (const at of [caret, caret - 1]) {
    if (at < 0 || (at === caret - 1 && !isOpener(doc.sliceString(at, caret)))) continue;
    const partner = partnerOf(at);
    if (partner !== null) return at < partner ? [at, partner] : [partner, at];
  }
  return null;
}

/**
 * The block an opening bracket of this line starts and a later line ends: from after the first
 * such opener to its partner. None when the line opens no block.
 */
export function foldRangeOfLine(doc: Text, lineFrom: number, longestLine: number, partnerOf: PartnerOf): { from: number; to: number } | null {
  const line = doc.lineAt(lineFrom);
  if (line.length > longestLine) return null;
  for (const offset of lineBrackets(line.text)) {
    if (!isOpener(line.text[offset])) continue;
    const partner = partnerOf(line.from + offset);
    if (partner !== null && partner > line.to) return { from: line.from + offset + 1, to: partner };
  }
  return null;
}
