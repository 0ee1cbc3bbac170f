// JSON text re-printed over lines from its own tokens: numbers, strings and repeated keys stay
// exactly as written (a parse and stringify would round 12345678901234567890, turn 1e400 into
// null and keep only the last of two equal keys). The scan is iterative and linear, so hostile
// or very deep text cannot exhaust the call stack.

/** Beyond this many characters the pretty text is not built (deep nesting grows it quadratically). */
export const PRETTY_TEXT_LIMIT = 32 * 1024 * 1024;

/** What the grammar allows next. */
type Expect = 'value' | 'valueOrClose' | 'key' | 'keyOrClose' | 'colon' | 'commaOrClose' | 'end';

const isJsonSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d;
const isDigit = (code: number) => code >= 0x30 && code <= 0x39;
const isHex = (code: number) => isDigit(code) || (code >= 0x41 && code <= 0x46) || (code >= 0x61 && code <= 0x66);

/** End of the string token opening at `at`, or -1 when it is not a valid JSON string. */
function stringEnd(text: string, at: number): number {
  let i = at + 1;
  while (i < text.length) {
    const code = text.charCodeAt(i);
    if (code === 0x22) return i + 1;
    if (code < 0x20) return -1;
    if (code !== 0x5c) {
      i++;
      continue;
    }
    const escaped = text.charCodeAt(i + 1);
    if (escaped === 0x75) {
      for (let k = 2; k < 6; k++) if (!isHex(text.charCodeAt(i + k))) return -1;
      i += 6;
    } else if (i + 1 < text.length && '"\\/bfnrt'.includes(text.charAt(i + 1))) {
      i += 2;
    } else {
      return -1;
    }
  }
  return -1;
}

function digitsEnd(text: string, at: number): number {
  let i = at;
  while (i < text.length && isDigit(text.charCodeAt(i))) i++;
  return i;
}

/** End of the number token starting at `at`, or -1 when it is not a valid JSON number. */
function numberEnd(text: string, at: number): number {
  let i = at;
  if (text.charCodeAt(i) === 0x2d) i++;
  if (text.charCodeAt(i) === 0x30) i++;
  else if (isDigit(text.charCodeAt(i))) i = digitsEnd(text, i);
  else return -1;
  if (text.charCodeAt(i) === 0x2e) {
    const end = digitsEnd(text, i + 1);
    if (end === i + 1) return -1;
    i = end;
  }
  const e = text.charCodeAt(i);
  if (e === 0x65 || e === 0x45) {
    i++;
    const sign = text.charCodeAt(i);
    if (sign === 0x2b || sign === 0x2d) i++;
    const end = digitsEnd(text, i);
    if (end === i) return -1;
    i = end;
  }
  return i;
}

const LITERALS = ['true', 'false', 'null'];

/** End of the scalar (string, number or literal) starting at `at`, or -1. */
function scalarEnd(text: string, at: number): number {
  const code = text.charCodeAt(at);
  if (code === 0x22) return stringEnd(text, at);
  if (code === 0x2d || isDigit(code)) return numberEnd(text, at);
  for (const word of LITERALS) if (text.startsWith(word, at)) return at + word.length;
  return -1;
}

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
