// Reads one JSON text without building values: checks its syntax and gives the spans of an
// object's top-level members, so a document's text can be passed on exactly as written (big
// integers, repeated keys and number forms stay as the person wrote them).

export interface JsonMember {
  /** The key as written, quotes included (decode with `memberKey`). */
  rawKey: string;
  /** Where the value's text starts and ends (end excluded). */
  start: number;
  end: number;
  /** The value's first character: `{`, `[`, `"`, a digit or `-`, or the first letter of a literal. */
  opener: string;
}

const QUOTE = 34;

function isSpace(code: number): boolean {
  return code === 32 || code === 10 || code === 13 || code === 9;
}

function skipSpace(text: string, at: number): number {
  while (at < text.length && isSpace(text.charCodeAt(at))) at++;
  return at;
}

// Sticky patterns for the tokens: the engine's regular-expression compiler runs them far faster
// than a loop over characters, also before the page's code has warmed up.
const STRING = /"[^"\\\u0000-\u001f]*(?:\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4})[^"\\\u0000-\u001f]*)*"/y;
const NUMBER = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;

function tokenEnd(pattern: RegExp, text: string, at: number): number {
  pattern.lastIndex = at;
  return pattern.test(text) ? pattern.lastIndex : -1;
}

/** The index after a string starting at `at` (a quote), or -1 when it is not a valid string. */
function stringEnd(text: string, at: number): number {
  return tokenEnd(STRING, text, at);
}

/** The index after a number starting at `at`, or -1 when it is not a valid JSON number. */
function numberEnd(text: string, at: number): number {
  return tokenEnd(NUMBER, text, at);
}

const LITERALS = ['true', 'false', 'null'];

/** The index after a scalar value at `at`, or -1. */
function scalarEnd(text: string, at: number): number {
  const code = text.charCodeAt(at);
  if (code === QUOTE) return stringEnd(text, at);
  if (code === 45 || (code >= 48 && code <= 57)) return numberEnd(text, at);
  for (const literal of LITERALS) if (text.startsWith(literal, at)) return at + literal.length;
  return -1;
}

/**
 * The index after the JSON value starting at `at`, or -1 when the text there is not one value.
 * Nesting is followed with an explicit stack, so a deep document cannot exhaust the call stack.
 */
export function valueEnd(text: string, at: number): number {
  const open = text[at];
  if (open !== '{' && open !== '[') return scalarEnd(text, at);
  // Each entry: true for an object, false for an array.
  const stack: boolean[] = [];
  let i = at;
  // Whether the next token is a value (after `:` or `,` in an array, or at the start).
  for (;;) {
    i = skipSpace(text, i);
    const char = text[i];
    if (char === '{' || char === '[') {
      const isObject = char === '{';
      stack.push(isObject);
      i = skipSpace(text, i + 1);
      if (text[i] === (isObject ? '}' : ']')) {
        stack.pop();
        i++;
      } else if (isObject) {
        i = memberValueStart(text, i);
        if (i < 0) return -1;
        continue;
      } else continue;
    } else {
      i = scalarEnd(text, i);
      if (i < 0) return -1;
    }
    // After a value: `,` then the next member or element, or close containers.
    for (;;) {
      if (stack.length === 0) return i;
      i = skipSpace(text, i);
      const isObject = stack[stack.length - 1];
      const after = text[i];
      if (after === ',') {
        i = skipSpace(text, i + 1);
        if (isObject) {
          i = memberValueStart(text, i);
          if (i < 0) return -1;
        }
        break;
      }
      if (after !== (isObject ? '}' : ']')) return -1;
      stack.pop();
      i++;
    }
  }
}

/** From a member's key at `at`: the index of its value's first character, or -1. */
function memberValueStart(text: string, at: number): number {
  if (text.charCodeAt(at) !== QUOTE) return -1;
  const keyEnd = stringEnd(text, at);
  if (keyEnd < 0) return -1;
  const colon = skipSpace(text, keyEnd);
  if (text[colon] !== ':') return -1;
  return skipSpace(text, colon + 1);
}

/** Whether the whole text is one JSON value (spaces around it allowed). */
export function isJsonText(text: string): boolean {
  const start = skipSpace(text, 0);
  const end = start < text.length ? valueEnd(text, start) : -1;
  return end >= 0 && skipSpace(text, end) === text.length;
}

/**
 * The top-level members of a text that is one JSON object, in order (repeated keys included);
 * null when the text is not exactly one valid JSON object.
 */
export function objectMembers(text: string): JsonMember[] | null {
  let i = skipSpace(text, 0);
  if (text[i] !== '{') return null;
  const members: JsonMember[] = [];
  i = skipSpace(text, i + 1);
  if (text[i] === '}') return skipSpace(text, i + 1) === text.length ? members : null;
  for (;;) {
    if (text.charCodeAt(i) !== QUOTE) return null;
    const keyEnd = stringEnd(text, i);
    if (keyEnd < 0) return null;
    const rawKey = text.slice(i, keyEnd);
    const colon = skipSpace(text, keyEnd);
    if (text[colon] !== ':') return null;
    const start = skipSpace(text, colon + 1);
    const end = start < text.length ? valueEnd(text, start) : -1;
    if (end < 0) return null;
    members.push({ rawKey, start, end, opener: text[start] });
    i = skipSpace(text, end);
    if (text[i] === ',') i = skipSpace(text, i + 1);
    else if (text[i] === '}') return skipSpace(text, i + 1) === text.length ? members : null;
    else return null;
  }
}

/** A member's key as text (escapes resolved). */
export function memberKey(member: JsonMember): string {
  return member.rawKey.includes('\\') ? (JSON.parse(member.rawKey) as string) : member.rawKey.slice(1, -1);
}
