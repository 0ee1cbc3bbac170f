// JSON text re-printed over lines from its own tokens: numbers, strings and repeated keys stay
// exactly as written (a parse and stringify would round 12345678901234567890, turn 1e400 into
// null and keep only the last of two equal keys). The scan is iterative and linear, so hostile
// or very deep text cannot exhaust the call stack.

import { isJsonSpace, scalarEnd, stringEnd } from './jsonTokens';

/** Beyond this many characters the pretty text is not built (deep nesting grows it quadratically). */
export const PRETTY_TEXT_LIMIT = 32 * 1024 * 1024;

/** What the grammar allows next. */
type Expect = 'value' | 'valueOrClose' | 'key' | 'keyOrClose' | 'colon' | 'commaOrClose' | 'end';

/**
 * The text's JSON pretty text: two-space indentation, one member or element per line, ": "
 * after each key, "{}" and "[]" for empty containers, no final line break. Surrounding
 * whitespace is removed first; blank text gives empty text. Null when the text is not one JSON
 * value, or when its pretty text would pass `limit` characters.
 */
export function jsonPrettyText(source: string, limit = PRETTY_TEXT_LIMIT): string | null {
  const text = source.trim();
  if (!text) return '';
  const out: string[] = [];
  const indents: string[] = [''];
  // One entry per open container: true for an object.
  const open: boolean[] = [];
  let length = 0;
  let expect: Expect = 'value';
  // An opening bracket is written at once; its line break waits for the next token, which may close it.
  let pendingBreak = false;

  const indent = (depth: number) => {
    while (indents.length <= depth) indents.push(indents[indents.length - 1] + '  ');
    return indents[depth];
  };
  const write = (piece: string) => {
    length += piece.length;
    out.push(piece);
    return length <= limit;
  };
  const newLine = () => {
    // Checked before the indentation is made, so a deep text never builds its long prefixes.
    if (length + 1 + 2 * open.length > limit) return false;
    return write(`\n${indent(open.length)}`);
  };
  const afterValue = (): Expect => (open.length === 0 ? 'end' : 'commaOrClose');

  let i = 0;
  while (i < text.length) {
    const code = text.charCodeAt(i);
    if (isJsonSpace(code)) {
      i++;
      continue;
    }
    const closing = code === 0x7d || code === 0x5d;
    if (pendingBreak) {
      pendingBreak = false;
      if (!closing && !newLine()) return null;
    }
    if (closing) {
      const isObject = code === 0x7d;
      const closes = expect === 'commaOrClose' || (isObject ? expect === 'keyOrClose' : expect === 'valueOrClose');
      if (!closes || open.length === 0 || open[open.length - 1] !== isObject) return null;
      const wasEmpty = expect !== 'commaOrClose';
      open.pop();
      if (!wasEmpty && !newLine()) return null;
      if (!write(text.charAt(i))) return null;
      expect = afterValue();
      i++;
      continue;
    }
    switch (expect) {
      case 'value':
      case 'valueOrClose':
        if (code === 0x7b || code === 0x5b) {
          const isObject = code === 0x7b;
          open.push(isObject);
          if (!write(text.charAt(i))) return null;
          expect = isObject ? 'keyOrClose' : 'valueOrClose';
          pendingBreak = true;
          i++;
        } else {
          const end = scalarEnd(text, i);
          if (end < 0 || !write(text.slice(i, end))) return null;
          expect = afterValue();
          i = end;
        }
        break;
      case 'key':
      case 'keyOrClose': {
        const end = code === 0x22 ? stringEnd(text, i) : -1;
        if (end < 0 || !write(text.slice(i, end))) return null;
        expect = 'colon';
        i = end;
        break;
      }
      case 'colon':
        if (code !== 0x3a || !write(': ')) return null;
        expect = 'value';
        i++;
        break;
      case 'commaOrClose':
        if (code !== 0x2c || !write(',') || !newLine()) return null;
        expect = open[open.length - 1] ? 'key' : 'value';
        i++;
        break;
      default:
        return null;
    }
  }
  return expect === 'end' ? out.join('') : null;
}
