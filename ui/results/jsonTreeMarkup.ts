// Builds the markup of the JSON tree in one pass, without recursion, so that deeply nested
// documents cannot overflow the call stack. Every text placed in the markup is escaped.
import { HIGHLIGHT_CLASS, markStringDiff, type HighlightKind } from './highlight';

export type PathMapInput<V> = ReadonlyMap<string, V> | Readonly<Record<string, V>>;
export type PathSetInput = ReadonlySet<string> | readonly string[];

export interface JsonTreeOptions {
  pathHighlights?: PathMapInput<HighlightKind> | null;
  onlyPaths?: PathSetInput | null;
  peerValues?: PathMapInput<unknown> | null;
}

/** Path of a value that stands alone at the top, when it is not an object or list. */
export const ROOT_SCALAR_PATH = '(root)';

const ESCAPE_TEST = /[&<>"]/;
const ESCAPE_ALL = /[&<>"]/g;
const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escapeMarkup(text: string): string {
  return ESCAPE_TEST.test(text) ? text.replace(ESCAPE_ALL, (ch) => ESCAPES[ch]) : text;
}

export type ParsedTreeData = { ok: true; value: unknown } | { ok: false; message: string };

/** A text is read as JSON; any other value is shown as it is. */
export function parseTreeData(data: unknown): ParsedTreeData {
  if (typeof data !== 'string') return { ok: true, value: data };
  try {
    return { ok: true, value: JSON.parse(data) };
  } catch (err) {
    return { ok: false, message: err instanceof Error ? err.message : String(err) };
  }
}

function toMap<V>(input: PathMapInput<V> | null | undefined): ReadonlyMap<string, V> | null {
  if (!input) return null;
  const map = input instanceof Map ? (input as ReadonlyMap<string, V>) : new Map(Object.entries(input));
  return map.size > 0 ? map : null;
}

/** Listed paths and every ancestor of them (each prefix that ends before a "."). */
function toPathFilter(input: PathSetInput | null | undefined): Set<string> | null {
  if (!input) return null;
  const listed = input instanceof Set ? (input as ReadonlySet<string>) : new Set(input as readonly string[]);
  if (listed.size === 0) return null;
  const keep = new Set<string>();
  for (const path of listed) {
    keep.add(path);
    for (let dot = path.indexOf('.'); dot !== -1; dot = path.indexOf('.', dot + 1)) keep.add(path.slice(0, dot));
  }
  return keep;
}

function isContainer(value: unknown): value is Record<string, unknown> | unknown[] {
  return typeof value === 'object' && value !== null;
}

function highlightClass(kinds: ReadonlyMap<string, HighlightKind> | null, path: string): string {
  if (!kinds) return '';
  const kind = kinds.get(path);
  return kind === 'onlyA' || kind === 'onlyB' || kind === 'changed' ? HIGHLIGHT_CLASS[kind] : '';
}

function keyMarkup(name: string): string {
  return '<span class="json-key"><span class="json-quotes">"</span>' + escapeMarkup(name) + '<span class="json-quotes">"</span></span>: ';
}

/** Member names repeat across hits; their markup is built once per render. */
function keyMarkupCache(): (name: string) => string {
  const cache = new Map<string, string>();
  return (name) => {
    let markup = cache.get(name);
    if (markup === undefined) {
      markup = keyMarkup(name);
      if (cache.size < 50000) cache.set(name, markup);
    }
    return markup;
  };
}

function stringMarkup(text: string, markAgainst: string | null): string {
  if (markAgainst === null || markAgainst === text) {
    return '<span class="json-string">"' + escapeMarkup(text) + '"</span>';
  }
  let inner = '';
  for (const seg of markStringDiff(text, markAgainst)) {
    inner += seg.equal
      ? escapeMarkup(seg.text)
      : '<span class="json-string-diff">' + escapeMarkup(seg.text) + '</span>';
  }
  return '<span class="json-string">"' + inner + '"</span>';
}

interface Frame {
  container: Record<string, unknown> | unknown[];
  isArray: boolean;
  isRoot: boolean;
  keys: string[] | null;
  kept: number[] | null;
  count: number;
  pos: number;
  path: string;
  last: boolean;
}

/** The markup of `data` as an indented tree, or of the parse-error block when a text is not JSON. */
export function renderJsonTreeMarkup(data: unknown, options: JsonTreeOptions = {}): string {
  const parsed = parseTreeData(data);
  if (!parsed.ok) return '<div class="json-tree-error">' + escapeMarkup(parsed.message) + '</div>';
  const root = parsed.value;
  const kinds = toMap(options.pathHighlights);
  const peers = toMap(options.peerValues);
  const filter = toPathFilter(options.onlyPaths);
  const needPaths = kinds !== null || peers !== null || filter !== null;
  const keyOf = keyMarkupCache();

  const scalarMarkup = (value: unknown, path: string): string => {
    if (value === null || value === undefined) return '<span class="json-null">null</span>';
    switch (typeof value) {
      case 'string': {
        let against: string | null = null;
        if (peers && kinds && kinds.get(path) === 'changed') {
          const peer = peers.get(path);
          if (typeof peer === 'string' && peer !== value) against = peer;
        }
        return stringMarkup(value, against);
      }
      case 'number':
      case 'boolean':
      case 'bigint':
        // The text form of a number or boolean holds no character that needs escaping.
        return '<span class="json-value">' + String(value) + '</span>';
      default:
        if (Array.isArray(value)) return '<span class="json-bracket">[]</span>';
        if (isContainer(value)) return '<span class="json-bracket">{}</span>';
        return '<span class="json-null">null</span>';
    }
  };

  if (!isContainer(root)) {
    const cls = highlightClass(kinds, ROOT_SCALAR_PATH);
    return (
      '<ul class="json-tree"><li' +
      (cls ? ' class="' + cls + '"' : '') +
      '>' +
      scalarMarkup(root, ROOT_SCALAR_PATH) +
      '</li></ul>'
    );
  }

  const makeFrame = (container: Record<string, unknown> | unknown[], path: string, isRoot: boolean, last: boolean): Frame => {
    const isArray = Array.isArray(container);
    const keys = isArray ? null : Object.keys(container);
    const total = isArray ? (container as unknown[]).length : keys!.length;
    let kept: number[] | null = null;
    if (filter) {
      kept = [];
      for (let i = 0; i < total; i++) {
        const name = isArray ? String(i) : keys![i];
        if (filter.has(isRoot ? name : path + '.' + name)) kept.push(i);
      }
    }
    return { container, isArray, isRoot, keys, kept, count: kept ? kept.length : total, pos: 0, path, last };
  };

  const rootIsArray = Array.isArray(root);
  let rootClass = highlightClass(kinds, '');
  if (!rootClass && (rootIsArray ? root.length === 0 : Object.keys(root).length === 0)) {
    rootClass = highlightClass(kinds, ROOT_SCALAR_PATH);
  }
  let out =
    '<ul class="json-tree"><li class="json-branch json-root' +
    (rootClass ? ' ' + rootClass : '') +
    '"><span class="json-bracket">' +
    (rootIsArray ? '[' : '{') +
    '</span><ul class="' +
    (rootIsArray ? 'json-array' : 'json-object') +
    '">';
  const stack: Frame[] = [makeFrame(root, '', true, true)];

  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    if (frame.pos >= frame.count) {
      stack.pop();
      out += '</ul><span class="json-close">' + (frame.isArray ? ']' : '}') + '</span>';
      out += frame.isRoot ? '</li></ul>' : frame.last ? '</li>' : ',</li>';
      continue;
    }
    const index = frame.kept ? frame.kept[frame.pos] : frame.pos;
    frame.pos++;
    const last = frame.pos === frame.count;
    let name: string;
    let value: unknown;
    if (frame.isArray) {
      name = '';
      value = (frame.container as unknown[])[index];
    } else {
      name = frame.keys![index];
      value = (frame.container as Record<string, unknown>)[name];
    }
    const path = needPaths ? (frame.isRoot ? (frame.isArray ? String(index) : name) : frame.path + '.' + (frame.isArray ? String(index) : name)) : '';
    const cls = kinds ? highlightClass(kinds, path) : '';
    const keyPart = frame.isArray ? '' : keyOf(name);

    if (isContainer(value)) {
      const isArray = Array.isArray(value);
      const empty = isArray ? value.length === 0 : Object.keys(value).length === 0;
      if (!empty) {
        out +=
          '<li class="json-branch' +
          (cls ? ' ' + cls : '') +
          '"><span class="json-toggle" role="button" aria-expanded="true"></span>' +
          keyPart +
          '<span class="json-bracket">' +
          (isArray ? '[' : '{') +
          '</span><ul class="' +
          (isArray ? 'json-array' : 'json-object') +
          '">';
        stack.push(makeFrame(value, path, false, last));
        continue;
      }
    }
    out += (cls ? '<li class="' + cls + '">' : '<li>') + keyPart + scalarMarkup(value, path) + (last ? '</li>' : ',</li>');
  }
  return out;
}
