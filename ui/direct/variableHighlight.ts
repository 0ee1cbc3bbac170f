// Colouring of variable tokens and of the bracket pair at the caret, as runs of marked text.

export type Mark = 'known' | 'unknown' | 'bracket';

export interface Run {
  text: string;
  mark: Mark | null;
}

export interface Token {
  start: number;
  /** Position after the closing ">". */
  end: number;
  name: string;
}

/** "<", one or more characters that are neither whitespace nor angle brackets, and ">". */
export function findTokens(text: string): Token[] {
  const tokens: Token[] = [];
  for (const match of text.matchAll(/<([^\s<>]+)>/g)) {
    tokens.push({ start: match.index, end: match.index + match[0].length, name: match[1] });
  }
  return tokens;
}

const QUOTE = 34;
const BACKSLASH = 92;
const PARTNER: Record<string, string> = { '{': '}', '[': ']', '}': '{', ']': '[' };

/**
 * Walks the text once, calling visit(position, insideString) for each position, where a position
 * is inside a string when the double quotes before it (not counting characters skipped by a
 * backslash) are odd in number. visit returns true to stop.
 */
function walk(text: string, from: number, visit: (position: number, inside: boolean) => boolean): void {
  let inside = false;
  let escaped = false;
  for (let i = 0; i < text.length; i++) {
    if (i >= from && visit(i, inside)) return;
    if (escaped) {
      escaped = false;
      continue;
    }
    const c = text.charCodeAt(i);
    if (c === BACKSLASH) escaped = true;
    else if (c === QUOTE) inside = !inside;
  }
}

export function isInsideString(text: string, position: number): boolean {
  let result = false;
  walk(text, position, (_p, inside) => {
    result = inside;
    return true;
  });
  return result;
}

/** The bracket at this position and its partner, in text order; none when it has none. */
export function bracketPairAt(text: string, position: number): [number, number] | null {
  if (position < 0 || position >= text.length) return null;
  const bracket = text[position];
  const partner = PARTNER[bracket];
  if (!partner) return null;
  const opening = bracket === '{' || bracket === '[';
  let result: [number, number] | null = null;
  if (opening) {
    let depth = 0;
    let started = false;
    walk(text, position, (p, inside) => {
      if (p === position) {
        if (inside) return true;
        started = true;
        depth = 1;
        return false;
      }
      if (!started || inside) return false;
      const c = text[p];
      if (c === bracket) depth++;
      else if (c === partner) depth--;
      if (depth === 0) {
        result = [position, p];
        return true;
      }
      return false;
    });
    return result;
  }
  // Closing bracket: the opener still open when it is reached, found in one forward pass.
  const open: number[] = [];
  walk(text, 0, (p, inside) => {
    if (p === position) {
      if (!inside && open.length > 0) result = [open[open.length - 1], position];
      return true;
    }
    if (inside) return false;
    const c = text[p];
    if (c === partner) open.push(p);
    else if (c === bracket) open.pop();
    return false;
  });
  return result;
}

/** The pair at the caret, or the pair of an opening bracket just before it. */
export function bracketPairAtCaret(text: string, caret: number): [number, number] | null {
  const here = bracketPairAt(text, caret);
  if (here) return here;
  const before = text[caret - 1];
  return before === '{' || before === '[' ? bracketPairAt(text, caret - 1) : null;
}

/**
 * The text cut into runs of equally marked characters. Unmarked text is also cut after every
 * line break, so that an edit changes only the runs of its own line.
 */
export function highlightRuns(text: string, known: ReadonlySet<string>, pair: [number, number] | null): Run[] {
  const marked: { start: number; end: number; mark: Mark }[] = findTokens(text).map((t) => ({
    start: t.start,
    end: t.end,
    mark: known.has(t.name) ? 'known' : 'unknown',
  }));
  if (pair) {
    for (const p of pair) {
      if (!marked.some((m) => p >= m.start && p < m.end)) marked.push({ start: p, end: p + 1, mark: 'bracket' });
    }
    marked.sort((a, b) => a.start - b.start);
  }
  const runs: Run[] = [];
  const push = (slice: string, mark: Mark | null) => {
    const last = runs[runs.length - 1];
    if (mark !== null && last && last.mark === mark) last.text += slice;
    else runs.push({ text: slice, mark });
  };
  const pushPlain = (from: number, to: number) => {
    let start = from;
    while (start < to) {
      const nl = text.indexOf('\n', start);
      const end = nl === -1 || nl >= to ? to : nl + 1;
      push(text.slice(start, end), null);
      start = end;
    }
  };
  let position = 0;
  for (const m of marked) {
    pushPlain(position, m.start);
    push(text.slice(m.start, m.end), m.mark);
    position = m.end;
  }
  pushPlain(position, text.length);
  return runs;
}
