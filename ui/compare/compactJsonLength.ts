// How long a pasted JSON text is at least once it is parsed and written back compactly, counted
// without building that text: the compare slots are stored compact, and a document that cannot
// fit is not worth making into text only for storage to refuse it.

const QUOTE = 34;
const BACKSLASH = 92;
const LETTER_U = 117;

function isWhitespace(code: number): boolean {
  return code === 32 || code === 10 || code === 13 || code === 9;
}

function isNumberPart(code: number): boolean {
  // Digits, '.', '+', '-', 'e' and 'E'.
  return (code >= 48 && code <= 57) || code === 46 || code === 43 || code === 45 || code === 101 || code === 69;
}

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

/**
 * The fewest characters the number starting at `start` is written back in: its sign and the
 * digits before its point when it has no exponent and fewer than 22 of them (a smaller integer
 * part is written in full), else one.
 */
function numberLengthAtLeast(text: string, start: number, end: number): number {
  let i = text.charCodeAt(start) === 45 ? start + 1 : start;
  const digitsFrom = i;
  while (i < end && isDigit(text.charCodeAt(i))) i++;
  const digits = i - digitsFrom;
  while (i < end && isNumberPart(text.charCodeAt(i))) {
    const code = text.charCodeAt(i);
    if (code === 101 || code === 69) return 1;
    i++;
  }
  if (digits < 1 || digits > 21) return 1;
  // A minus stays unless the number may be zero ("-0" and "-0.0" are written "0").
  const keepsSign = digitsFrom > start && text.charCodeAt(digitsFrom) !== 48;
  return keepsSign ? digits + 1 : digits;
}

/**
 * A lower bound, for a valid JSON text, on the length of `JSON.stringify(JSON.parse(text))`:
 * whitespace between tokens drops out, an escape sequence may become one character and a number
 * may lose its sign, fraction or exponent ("-0.0" → "0", "1e2" → "100" is counted as one). Counting stops once the bound passes `enough`. A text
 * whose objects repeat keys writes back shorter than this (only the last value of a key is kept).
 */
export function compactJsonLengthAtLeast(text: string, enough: number = Infinity): number {
  const end = text.length;
  let count = 0;
  let i = 0;
  while (i < end && count <= enough) {
    const code = text.charCodeAt(i);
    if (code === QUOTE) {
      count += 2;
      i++;
      while (i < end) {
        const inner = text.charCodeAt(i);
        if (inner === QUOTE) break;
        if (inner === BACKSLASH) i += text.charCodeAt(i + 1) === LETTER_U ? 6 : 2;
        else i++;
        count++;
      }
      i++;
    } else if (code === 45 || (code >= 48 && code <= 57)) {
      count += numberLengthAtLeast(text, i, end);
      while (i < end && isNumberPart(text.charCodeAt(i))) i++;
    } else {
      if (!isWhitespace(code)) count++;
      i++;
    }
  }
  return count;
}
