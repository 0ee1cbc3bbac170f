// The members of every object in a JSON text, as places in that text, so a change can be made to
// the text itself: numbers, strings and repeated keys elsewhere stay exactly as written (a parse
// and stringify would round 12345678901234567890 and keep only the last of two equal keys). The
// scan is iterative, so very deep text cannot exhaust the call stack.

import { isJsonSpace, scalarEnd, stringEnd } from './jsonTokens';

export interface JsonMember {
  /** The key as the text decodes it. */
  key: string;
  /** Where the member's key starts. */
  start: number;
  value: JsonNode;
}

export interface JsonNode {
  /** Where the value starts, and one past its end. */
  start: number;
  end: number;
  /** An object's members in the order written (repeated keys included); null for any other value. */
  members: JsonMember[] | null;
  /** An array's elements in order; absent for any other value. */
  items?: JsonNode[];
}

interface OpenContainer {
  node: JsonNode;
  /** Values placed in it so far. */
  count: number;
  /** After the opening bracket or a comma: a member or element must come (or, when empty, the close). */
  needsItem: boolean;
  /** An object member whose key has been read and whose value has not. */
  key: { key: string; start: number } | null;
}

/** The value of the last member named `key` (the one a parse keeps), or null. */
export function memberValue(node: JsonNode | null | undefined, key: string): JsonNode | null {
  const members = node?.members;
  if (!members) return null;
  for (let at = members.length - 1; at >= 0; at--) if (members[at].key === key) return members[at].value;
  return null;
}

/** The outline of one JSON value that is the whole text (surrounding whitespace allowed); null when the text is not that. */
export function jsonOutline(text: string): JsonNode | null {
  const stack: OpenContainer[] = [];
  let root: JsonNode | null = null;
  let i = 0;

  const skipSpace = () => {
    while (i < text.length && isJsonSpace(text.charCodeAt(i))) i++;
  };

  /** Places a finished value in the container that is open, or makes it the root. */
  const place = (node: JsonNode) => {
    const top = stack[stack.length - 1];
    if (top === undefined) {
      root = node;
      return;
    }
    if (top.key !== null) top.node.members!.push({ key: top.key.key, start: top.key.start, value: node });
    else top.node.items?.push(node);
    top.key = null;
    top.needsItem = false;
    top.count++;
  };

  for (;;) {
    skipSpace();
    const top = stack[stack.length - 1];
    if (top === undefined && root !== null) break;
    if (i >= text.length) return null;
    const code = text.charCodeAt(i);

    if (top !== undefined && (top.node.members === null || top.key === null)) {
      // Between values of a container: a close, a comma, or (in an object) a key and its colon.
      const isObject = top.node.members !== null;
      if (code === (isObject ? 0x7d : 0x5d)) {
        if (top.needsItem && top.count > 0) return null;
        stack.pop();
        top.node.end = i + 1;
        i++;
        place(top.node);
        continue;
      }
      if (code === 0x2c) {
        if (top.needsItem) return null;
        top.needsItem = true;
        i++;
        continue;
      }
      if (!top.needsItem) return null;
      if (isObject) {
        const end = code === 0x22 ? stringEnd(text, i) : -1;
        if (end < 0) return null;
        top.key = { key: JSON.parse(text.slice(i, end)) as string, start: i };
        i = end;
        skipSpace();
        if (text.charCodeAt(i) !== 0x3a) return null;
        i++;
        continue;
      }
    }

    // A value: where the root, an element or a member's value is due.
    if (code === 0x7b || code === 0x5b) {
      const node: JsonNode = code === 0x7b ? { start: i, end: -1, members: [] } : { start: i, end: -1, members: null, items: [] };
      stack.push({ node, count: 0, needsItem: true, key: null });
      i++;
      continue;
    }
    const end = scalarEnd(text, i);
    if (end < 0) return null;
    place({ start: i, end, members: null });
    i = end;
  }
  skipSpace();
  return i === text.length ? root : null;
}
