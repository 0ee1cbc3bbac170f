// Where the parts of a search reply an export needs sit in the reply's bytes, found in one pass
// that builds no values: the context id, the shard summary, the total, and each hit's `_index`,
// `_id`, `_source` and `sort`. An export reads every page this way instead of decoding and parsing
// the whole reply (a string and an object for every value of 1000 hits, per page), and writes the
// lines from the same bytes. Every other value is skipped by matching its brackets outside strings.

/** A value's place in the bytes: its first byte and one past its last. */
export type Place = readonly [number, number];

export interface HitPlaces {
  index: Place | null;
  id: Place | null;
  source: Place | null;
  sort: Place | null;
}

export interface ReplyPlaces {
  pitId: Place | null;
  scrollId: Place | null;
  shards: Place | null;
  total: Place | null;
  /** Every element of `hits.hits` in order; null for one that is not an object. */
  hits: (HitPlaces | null)[];
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const COMMA = 0x2c;
const COLON = 0x3a;

class Malformed extends Error {}

const isSpace = (code: number) => code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09;

function skipSpace(bytes: Uint8Array, at: number): number {
  while (at < bytes.length && isSpace(bytes[at])) at++;
  return at;
}

/** One past the closing quote of the string that opens at `at`. */
function stringEnd(bytes: Uint8Array, at: number): number {
  let from = at + 1;
  for (;;) {
    const quote = bytes.indexOf(QUOTE, from);
    if (quote < 0) throw new Malformed();
    let backslashes = 0;
    while (bytes[quote - 1 - backslashes] === BACKSLASH) backslashes++;
    if (backslashes % 2 === 0) return quote + 1;
    from = quote + 1;
  }
}

/** One past the end of the value that starts at `at` (containers by bracket matching). */
function valueEnd(bytes: Uint8Array, at: number): number {
  const first = bytes[at];
  if (first === QUOTE) return stringEnd(bytes, at);
  if (first !== OPEN_OBJECT && first !== OPEN_ARRAY) {
    // A number or a literal runs to the next separator.
    let i = at;
    while (i < bytes.length) {
      const code = bytes[i];
      if (code === COMMA || code === CLOSE_OBJECT || code === CLOSE_ARRAY || isSpace(code)) break;
      i++;
    }
    if (i === at) throw new Malformed();
    return i;
  }
  // The closers expected, innermost last.
  const closers: number[] = [];
  let i = at;
  while (i < bytes.length) {
    const code = bytes[i];
    if (code === QUOTE) {
      i = stringEnd(bytes, i);
      continue;
    }
    if (code === OPEN_OBJECT) closers.push(CLOSE_OBJECT);
    else if (code === OPEN_ARRAY) closers.push(CLOSE_ARRAY);
    else if (code === CLOSE_OBJECT || code === CLOSE_ARRAY) {
      if (closers.pop() !== code) throw new Malformed();
      if (closers.length === 0) return i + 1;
    }
    i++;
  }
  throw new Malformed();
}

const decoder = new TextDecoder();

/** The key of the string token at start..end; escaped keys are decoded, plain ones compared as ASCII. */
function keyOf(bytes: Uint8Array, start: number, end: number): string {
  if (end - start > 64) return '';
  let plain = '';
  for (let i = start + 1; i < end - 1; i++) {
    const code = bytes[i];
    if (code === BACKSLASH || code >= 0x80) return JSON.parse(decoder.decode(bytes.subarray(start, end))) as string;
    plain += String.fromCharCode(code);
  }
  return plain;
}

/**
 * Calls `member` for each member of the object that opens at `at` with its key and its value's
 * place; answers one past the object's end. Keys longer than 62 bytes come as "" (none is wanted).
 */
function eachMember(bytes: Uint8Array, at: number, member: (key: string, start: number, end: number) => void): number {
  if (bytes[at] !== OPEN_OBJECT) throw new Malformed();
  let i = skipSpace(bytes, at + 1);
  if (bytes[i] === CLOSE_OBJECT) return i + 1;
  for (;;) {
    if (bytes[i] !== QUOTE) throw new Malformed();
    const keyEnd = stringEnd(bytes, i);
    const key = keyOf(bytes, i, keyEnd);
    i = skipSpace(bytes, keyEnd);
    if (bytes[i] !== COLON) throw new Malformed();
    const start = skipSpace(bytes, i + 1);
    const end = valueEnd(bytes, start);
    member(key, start, end);
    i = skipSpace(bytes, end);
    const next = bytes[i];
    if (next === CLOSE_OBJECT) return i + 1;
    if (next !== COMMA) throw new Malformed();
    i = skipSpace(bytes, i + 1);
  }
}

function hitPlaces(bytes: Uint8Array, at: number): { hit: HitPlaces; end: number } {
  const hit: HitPlaces = { index: null, id: null, source: null, sort: null };
  // A repeated member counts as its last, as a parse keeps it.
  const end = eachMember(bytes, at, (key, start, stop) => {
    if (key === '_index') hit.index = [start, stop];
    else if (key === '_id') hit.id = [start, stop];
    else if (key === '_source') hit.source = [start, stop];
    else if (key === 'sort') hit.sort = [start, stop];
  });
  return { hit, end };
}

function hitList(bytes: Uint8Array, at: number): (HitPlaces | null)[] {
  if (bytes[at] !== OPEN_ARRAY) throw new Malformed();
  const hits: (HitPlaces | null)[] = [];
  let i = skipSpace(bytes, at + 1);
  if (bytes[i] === CLOSE_ARRAY) return hits;
  for (;;) {
    if (bytes[i] === OPEN_OBJECT) {
      const { hit, end } = hitPlaces(bytes, i);
      hits.push(hit);
      i = end;
    } else {
      i = valueEnd(bytes, i);
      hits.push(null);
    }
    i = skipSpace(bytes, i);
    if (bytes[i] === CLOSE_ARRAY) return hits;
    if (bytes[i] !== COMMA) throw new Malformed();
    i = skipSpace(bytes, i + 1);
  }
}

/** The places of a search reply's parts; null when the bytes hold no object with a list of hits. */
export function replyPlaces(bytes: Uint8Array): ReplyPlaces | null {
  try {
    const reply: ReplyPlaces = { pitId: null, scrollId: null, shards: null, total: null, hits: [] };
    let hitsObject: Place | null = null;
    const end = eachMember(bytes, skipSpace(bytes, 0), (key, start, stop) => {
      if (key === 'pit_id') reply.pitId = [start, stop];
      else if (key === '_scroll_id') reply.scrollId = [start, stop];
      else if (key === '_shards') reply.shards = [start, stop];
      else if (key === 'hits') hitsObject = [start, stop];
    });
    if (skipSpace(bytes, end) !== bytes.length) return null;
    const outer = hitsObject as Place | null;
    if (!outer || bytes[outer[0]] !== OPEN_OBJECT) return null;
    let list: Place | null = null;
    eachMember(bytes, outer[0], (key, start, stop) => {
      if (key === 'total') reply.total = [start, stop];
      else if (key === 'hits') list = [start, stop];
    });
    if (!list) return null;
    reply.hits = hitList(bytes, (list as Place)[0]);
    return reply;
  } catch (error) {
    if (error instanceof Malformed || error instanceof SyntaxError) return null;
    throw error;
  }
}

/** The JSON value at a place, parsed (for the small parts: ids, totals, sort values). */
export function valueAt(bytes: Uint8Array, place: Place): unknown {
  return JSON.parse(decoder.decode(bytes.subarray(place[0], place[1])));
}

const ascii = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const INDEX_KEY = ascii('"_index":');
const ID_KEY = ascii('"_id":');
const SOURCE_KEY = ascii('"_source":');
const LINE_BREAK = 0x0a;

/**
 * One line per hit with its `_index`, `_id` and `_source`, cut from the reply's own bytes so that
 * numbers beyond double precision and repeated keys in a source are written as the cluster sent
 * them (a hit that is not an object is skipped).
 */
export function ndjsonOfReply(bytes: Uint8Array, hits: readonly (HitPlaces | null)[]): Uint8Array {
  let size = 0;
  for (const hit of hits) {
    if (hit === null) continue;
    size += 3; // the braces and the line break
    let members = 0;
    for (const [key, place] of [
      [INDEX_KEY, hit.index],
      [ID_KEY, hit.id],
      [SOURCE_KEY, hit.source],
    ] as const) {
      if (!place) continue;
      size += key.length + place[1] - place[0];
      members++;
    }
    if (members > 1) size += members - 1;
  }
  const out = new Uint8Array(size);
  // Line breaks can only stand between tokens in the cut values (strings hold them escaped): a
  // reply printed over several lines has them, and they must not end a line early.
  const printed = bytes.includes(0x0a) || bytes.includes(0x0d);
  let at = 0;
  const member = (key: Uint8Array, place: Place, first: boolean) => {
    if (!first) out[at++] = COMMA;
    out.set(key, at);
    at += key.length;
    out.set(bytes.subarray(place[0], place[1]), at);
    const end = at + place[1] - place[0];
    if (printed) for (let i = at; i < end; i++) if (out[i] === 0x0a || out[i] === 0x0d) out[i] = 0x20;
    at = end;
  };
  for (const hit of hits) {
    if (hit === null) continue;
    out[at++] = OPEN_OBJECT;
    if (hit.index) member(INDEX_KEY, hit.index, true);
    if (hit.id) member(ID_KEY, hit.id, !hit.index);
    if (hit.source) member(SOURCE_KEY, hit.source, !hit.index && !hit.id);
    out[at++] = CLOSE_OBJECT;
    out[at++] = LINE_BREAK;
  }
  return out;
}
