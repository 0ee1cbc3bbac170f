// The bracket pair at the caret of a JSON text: brackets inside strings are not brackets.

const QUOTE = 34;
const BACKSLASH = 92;
const PARTNER: Record<string, string> = { '{': '}', '[': ']', '}': '{', ']': '[' };

/** Whether the characters before this position leave it inside a double-quoted string. */
export function isInsideString(text: string, position: number): boolean {
  let inside = false;
  for (let i = 0; i < position && i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === BACKSLASH) i++;
    else if (c === QUOTE) inside = !inside;
  }
  return inside;
}

/** The bracket at this position and its partner, in text order; none when it has none. */
export function bracketPairAt(text: string, position: number): [number, number] | null {
  if (position < 0 || position >= text.length) return null;
  const bracket = text[position];
  const partner = PARTNER[bracket];
  if (!partner) return null;
  const self = text.charCodeAt(position);
  const other = partner.charCodeAt(0);
  // One pass from the start keeps the string state; a backslash makes the next character
  // neither a quote nor an escape, though it is still read as a bracket outside strings.
  let inside = false;
  let escaped = false;
  if (bracket === '{' || bracket === '[') {
    let depth = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (i === position) {
        if (inside) return null;
        depth = 1;
      } else if (depth > 0 && !inside) {
        if (c === self) depth++;
        else if (c === other && --depth === 0) return [position, i];
      }
      if (escaped) escaped = false;
      else if (c === BACKSLASH) escaped = true;
      else if (c === QUOTE) inside = !inside;
    }
    return null;
  }
  // Closing bracket: the opener still open when it is reached.
  const open: number[] = [];
  for (let i = 0; i <= position; i++) {
    const c = text.charCodeAt(i);
    if (i === position) return !inside && open.length > 0 ? [open[open.length - 1], position] : null;
    if (!inside) {
      if (c === other) open.push(i);
      else if (c === self) open.pop();
    }
    if (escaped) escaped = false;
    else if (c === BACKSLASH) escaped = true;
    else if (c === QUOTE) inside = !inside;
  }
  return null;
}

/** The pair at the caret, or the pair of an opening bracket just before it. */
export function bracketPairAtCaret(text: string, caret: number): [number, number] | null {
  const here = bracketPairAt(text, caret);
  if (here) return here;
  const before = text[caret - 1];
  return before === '{' || before === '[' ? bracketPairAt(text, caret - 1) : null;
}
