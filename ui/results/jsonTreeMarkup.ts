// Builds the markup of the JSON tree in one pass, without recursion, so that deeply nested
// documents cannot overflow the call stack. Every text placed in the markup is escaped.
//
// A reply of many megabytes yields a markup text of many times that size, so the builder is
// written for speed: the markup is collected as pieces in a short list that is joined into a
// flat chunk every few thousand pieces (one long chain of `+=` keeps millions of small string
// links alive until the end and spends most of its time in the garbage collector); the fixed
// parts of an item (its start up to the value, per member name, and its end) are prepared once
// as flat texts, so that an item adds two or three pieces; the nesting stack is a set of
// parallel lists instead of an object per level; and when no highlights, path filter or peer
// values are given a separate loop runs that never builds a path.
import { HIGHLIGHT_CLASS, markStringDiff, type HighlightKind } from './highlight';
import { SHOWN_ITEMS_BUDGET, initialFoldDepth } from './initialFoldDepth';

export type PathMapInput<V> = ReadonlyMap<string, V> | Readonly<Record<string, V>>;
export type PathSetInput = ReadonlySet<string> | readonly string[];

export interface JsonTreeOptions {
  pathHighlights?: PathMapInput<HighlightKind> | null;
  onlyPaths?: PathSetInput | null;
  peerValues?: PathMapInput<unknown> | null;
  /** Items a tree may show when it first appears (SHOWN_ITEMS_BUDGET unless given). */
  shownItemsBudget?: number;
}

/** Path of a value that stands alone at the top, when it is not an object or list. */
export const ROOT_SCALAR_PATH = '(root)';

// Besides the markup characters, CR and NUL go in as character references: the HTML parser would
// turn a CR into LF and silently drop a NUL. A referenced CR stays a CR; a referenced NUL becomes
// U+FFFD, so the character at least shows instead of vanishing.
const ESCAPE_TEST = /[&<>"\r\0]/;
const ESCAPE_ALL = /[&<>"\r\0]/g;
const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\r': '&#13;', '\0': '&#0;' };

export function escapeMarkup(text: string): string {
  return ESCAPE_TEST.test(text) ? text.replace(ESCAPE_ALL, (ch) => ESCAPES[ch]) : text;
}

/** Longest run of non-blank characters shown without a line-break opportunity. */
const BREAK_EVERY = 64;
// Blanks are only the characters at which the engine breaks a line itself (space, tab, line feed,
// carriage return): a no-break space, U+3000, form feed or vertical tab gives no break, so runs
// joined by them still need <wbr>. The quick check and the loop below share this one definition.
const isBlank = (code: number) => code === 32 || code === 9 || code === 10 || code === 13;
const LONG_RUN = new RegExp(`[^ \\t\\n\\r]{${BREAK_EVERY + 1},}`);

/**
 * Escaped text of a string value with a `<wbr>` after every 64 characters of a run without
 * blanks. The engine lays out one very long unbreakable word in time that grows with the square
 * of its length (a 1 MB base64 value froze the window for seconds); break opportunities keep it
 * linear and leave the text itself, and what is copied from it, unchanged.
 */
export function stringTextMarkup(text: string): string {
  if (text.length <= BREAK_EVERY || !LONG_RUN.test(text)) return escapeMarkup(text);
  let out = '';
  let last = 0;
  let run = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (isBlank(code)) {
      run = 0;
      continue;
    }
    // Never between the two halves of a surrogate pair.
    if (run >= BREAK_EVERY && (code < 0xdc00 || code > 0xdfff)) {
      out += escapeMarkup(text.slice(last, i)) + '<wbr>';
      last = i;
      run = 0;
    }
    run++;
  }
  return out + escapeMarkup(text.slice(last));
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

/** Paths of the branches that hold a highlighted path somewhere below them (the root excluded). */
function holdersOf(kinds: ReadonlyMap<string, HighlightKind> | null): Set<string> | null {
  if (!kinds) return null;
  const holders = new Set<string>();
  for (const path of kinds.keys()) {
    for (let dot = path.lastIndexOf('.'); dot > 0; dot = path.lastIndexOf('.', dot - 1)) {
      const ancestor = path.slice(0, dot);
      if (holders.has(ancestor)) break;
      holders.add(ancestor);
    }
  }
  return holders;
}

/** Marks a branch holding a highlight, so that the mark shows once the branch is folded. */
const HOLDS_HIGHLIGHT_CLASS = 'json-holds-highlight';

/** Attribute of highlighted items and of the branches holding them: the item's path, to find it by. */
export const PATH_ATTRIBUTE = 'data-path';

const pathAttribute = (path: string) => ' ' + PATH_ATTRIBUTE + '="' + escapeMarkup(path) + '"';

type Container = Record<string, unknown> | unknown[];

function isContainer(value: unknown): value is Container {
  return typeof value === 'object' && value !== null;
}

function highlightClass(kinds: ReadonlyMap<string, HighlightKind> | null, path: string): string {
  if (!kinds) return '';
  const kind = kinds.get(path);
  return kind === 'onlyA' || kind === 'onlyB' || kind === 'changed' ? HIGHLIGHT_CLASS[kind] : '';
}

const LEAF_ITEM = '<li>';
const BRANCH_ITEM = '<li class="json-branch">';
const TOGGLE = '<span class="json-toggle" role="button" aria-expanded="true"></span>';
const FOLDED_TOGGLE = '<span class="json-toggle" role="button" aria-expanded="false"></span>';
const OPEN_OBJECT = '<span class="json-bracket">{</span><ul class="json-object">';
const OPEN_ARRAY = '<span class="json-bracket">[</span><ul class="json-array">';
const CLOSE_OBJECT = '</ul><span class="json-close">}</span>';
const CLOSE_ARRAY = '</ul><span class="json-close">]</span>';
const ITEM_END = '</li>';
const ITEM_END_COMMA = ',</li>';
const STRING_OPEN = '<span class="json-string">"';
const STRING_CLOSE = '"</span>';
const VALUE_OPEN = '<span class="json-value">';
const SPAN_CLOSE = '</span>';

const NULL_MARKUP = '<span class="json-null">null</span>';

/**
 * One flat text of the parts. Texts joined with "+" are kept as links to their parts, which every
 * later copy has to walk again; a joined list is one flat text.
 */
function flat(...parts: string[]): string {
  return parts.join('');
}

/** A constant markup followed by the end of its item, indexed by [last ? 1 : 0]. */
function withEndings(markup: string): readonly [string, string] {
  return [flat(markup, ITEM_END_COMMA), flat(markup, ITEM_END)];
}

const NULL_ENDINGS = withEndings(NULL_MARKUP);
const TRUE_ENDINGS = withEndings(flat(VALUE_OPEN, 'true', SPAN_CLOSE));
const FALSE_ENDINGS = withEndings(flat(VALUE_OPEN, 'false', SPAN_CLOSE));
const OBJECT_ENDINGS = withEndings(CLOSE_OBJECT);
const ARRAY_ENDINGS = withEndings(CLOSE_ARRAY);
const STRING_ENDINGS = withEndings(STRING_CLOSE);
const VALUE_ENDINGS = withEndings(SPAN_CLOSE);

function keyMarkup(name: string): string {
  return '<span class="json-key"><span class="json-quotes">"</span>' + stringTextMarkup(name) + '<span class="json-quotes">"</span></span>: ';
}

/**
 * The texts that start an item, up to its value, for each kind of value: a leaf whose value is
 * added whole, a text, a number, and a non-empty object or list (up to its opening bracket).
 */
interface ItemStarts {
  key: string;
  leaf: string;
  string: string;
  value: string;
  object: string;
  array: string;
}

function itemStarts(key: string): ItemStarts {
  return {
    key: flat(key),
    leaf: flat(LEAF_ITEM, key),
    string: flat(LEAF_ITEM, key, STRING_OPEN),
    value: flat(LEAF_ITEM, key, VALUE_OPEN),
    object: flat(BRANCH_ITEM, TOGGLE, key, OPEN_OBJECT),
    array: flat(BRANCH_ITEM, TOGGLE, key, OPEN_ARRAY),
  };
}

/** List elements show no key. */
const ELEMENT_STARTS = itemStarts('');

/** Member names repeat across hits; the starts of their items are built once per render. */
function memberStartsCache(): (name: string) => ItemStarts {
  const cache = new Map<string, ItemStarts>();
  return (name) => {
    let starts = cache.get(name);
    if (starts === undefined) {
      starts = itemStarts(keyMarkup(name));
      if (cache.size < 50000) cache.set(name, starts);
    }
    return starts;
  };
}

function stringMarkup(text: string, markAgainst: string | null): string {
  if (markAgainst === null || markAgainst === text) {
    return '<span class="json-string">"' + stringTextMarkup(text) + '"</span>';
  }
  let inner = '';
  for (const seg of markStringDiff(text, markAgainst)) {
    inner += seg.equal
      ? stringTextMarkup(seg.text)
      : '<span class="json-string-diff">' + stringTextMarkup(seg.text) + '</span>';
  }
  return '<span class="json-string">"' + inner + '"</span>';
}

/** Markup of a value that is not a non-empty object or list. */
function scalarMarkup(value: unknown, markAgainst: string | null): string {
  if (value === null || value === undefined) return NULL_MARKUP;
  switch (typeof value) {
    case 'string':
      return stringMarkup(value, markAgainst);
    case 'number':
    case 'boolean':
    case 'bigint':
      // The text form of a number or boolean holds no character that needs escaping.
      return VALUE_OPEN + String(value) + SPAN_CLOSE;
    default:
      if (Array.isArray(value)) return '<span class="json-bracket">[]</span>';
      if (isContainer(value)) return '<span class="json-bracket">{}</span>';
      return NULL_MARKUP;
  }
}

/** Pieces gathered before they are joined into one flat chunk of the result. */
const PIECES_PER_CHUNK = 4096;

/**
 * Collects the markup as pieces in a short list that is joined into a flat chunk whenever it
 * fills, so that only flat chunks live until the end.
 */
class MarkupSink {
  private pieces: string[] = [];
  private chunks: string[] = [];

  add(piece: string): void {
    this.pieces.push(piece);
  }

  /** Called between items; joins the gathered pieces once there are enough of them. */
  flushIfFull(): void {
    if (this.pieces.length >= PIECES_PER_CHUNK) {
      this.chunks.push(this.pieces.join(''));
      this.pieces.length = 0;
    }
  }

  finish(): string {
    this.chunks.push(this.pieces.join(''));
    this.pieces.length = 0;
    return this.chunks.join('');
  }

  /** A whole leaf item without highlight: its start, its value and its end. */
  addPlainLeaf(starts: ItemStarts, value: unknown, last: boolean): void {
    const end = last ? 1 : 0;
    switch (typeof value) {
      case 'string':
        this.pieces.push(starts.string, stringTextMarkup(value), STRING_ENDINGS[end]);
        return;
      case 'number':
        this.pieces.push(starts.value, String(value), VALUE_ENDINGS[end]);
        return;
      case 'boolean':
        this.pieces.push(starts.leaf, value ? TRUE_ENDINGS[end] : FALSE_ENDINGS[end]);
        return;
    }
    this.pieces.push(starts.leaf);
    this.addLeaf(value, null, last);
  }

  /** The value and the end of a leaf item whose start has been added. */
  addLeaf(value: unknown, markAgainst: string | null, last: boolean): void {
    const end = last ? 1 : 0;
    switch (typeof value) {
      case 'string':
        if (markAgainst === null) {
          this.pieces.push(STRING_OPEN, stringTextMarkup(value), STRING_ENDINGS[end]);
          return;
        }
        break;
      case 'number':
        this.pieces.push(VALUE_OPEN, String(value), VALUE_ENDINGS[end]);
        return;
      case 'boolean':
        this.pieces.push(value ? TRUE_ENDINGS[end] : FALSE_ENDINGS[end]);
        return;
      case 'object':
        if (value === null) {
          this.pieces.push(NULL_ENDINGS[end]);
          return;
        }
        break;
    }
    this.pieces.push(scalarMarkup(value, markAgainst), last ? ITEM_END : ITEM_END_COMMA);
  }
}

/**
 * The nesting stack as parallel lists indexed by depth: the container, its member names (null
 * for a list), the positions of its kept children (null when all are kept), the number of
 * children shown, the next position, its path and whether it is the last child of its parent.
 */
class Stack {
  containers: Container[] = [];
  names: (string[] | null)[] = [];
  kept: (number[] | null)[] = [];
  counts: number[] = [];
  positions: number[] = [];
  paths: string[] = [];
  lasts: boolean[] = [];
  /** The first child position shown, and one past the last: a chunk shows only some children. */
  starts: number[] = [];
  limits: number[] = [];
  depth = 0;

  push(
    container: Container,
    names: string[] | null,
    kept: number[] | null,
    count: number,
    path: string,
    last: boolean,
    start = 0,
    limit = count,
  ): void {
    const d = this.depth++;
    this.containers[d] = container;
    this.names[d] = names;
    this.kept[d] = kept;
    this.counts[d] = count;
    this.positions[d] = start;
    this.paths[d] = path;
    this.lasts[d] = last;
    this.starts[d] = start;
    this.limits[d] = Math.min(limit, count);
  }

  /**
   * Moves the innermost container on to its next child and returns that child's position; when
   * it has none left, closes it (its closing bracket goes to the sink, except for the root's)
   * and returns -1.
   */
  advance(sink: MarkupSink): number {
    const d = this.depth - 1;
    const pos = this.positions[d];
    if (pos >= this.limits[d]) {
      this.depth = d;
      if (d > 0) sink.add((this.names[d] ? OBJECT_ENDINGS : ARRAY_ENDINGS)[this.lasts[d] ? 1 : 0]);
      return -1;
    }
    this.positions[d] = pos + 1;
    return pos;
  }
}

/**
 * A branch that starts folded in a tree too large to show open: its item is in the markup with an
 * empty nested list, and its children are built only when it is first unfolded.
 */
interface DeferredBranch {
  container: Container;
  names: string[] | null;
  path: string;
}

/** Attribute naming the deferred branch of an item: its position in the tree's deferred list. */
export const DEFERRED_ATTRIBUTE = 'data-deferred';

/**
 * A rendered tree: the markup to show, and the children of each branch left out of it, built on
 * demand. Trees within the shown-items budget have no deferred branch and their markup is the
 * whole tree.
 */
export interface JsonTreeRender {
  markup: string;
  /**
   * Markup of the children of the deferred branch `id` (the items of its nested list), with the
   * same highlights, filter and marking as the rest; null for an unknown id. Branches of a large
   * subtree are deferred again the same way.
   */
  branchMarkup(id: number): string | null;
  /** Markup of the items a chunk placeholder stands for (they replace it); null for an unknown id. */
  chunkMarkup(id: number): string | null;
  /** The id of the chunk not yet built that holds the item at `path` as a direct child; null for none. */
  chunkHolding(path: string): number | null;
}

/** What a render needs at every level: the options read once, and where deferred branches go. */
interface TreeContext {
  kinds: ReadonlyMap<string, HighlightKind> | null;
  peers: ReadonlyMap<string, unknown> | null;
  filter: Set<string> | null;
  holders: Set<string> | null;
  startsOf: (name: string) => ItemStarts;
  deferred: DeferredBranch[];
  chunks: DeferredChunk[];
}

/** Where a render starts: the root, or the children of a deferred branch. */
interface Scope {
  container: Container;
  names: string[] | null;
  /** The container's own path; null for the root, whose children's paths have no prefix. */
  path: string | null;
  /** Depth (1 for the scope's children) whose non-empty branches start folded and deferred; 0 for none. */
  foldDepth: number;
  /** For a chunk: the range of the scope's (kept) children it shows. */
  from?: number;
  to?: number;
}

/**
 * Children of one list or object at the folded depth that are left out until they come near the
 * view: a placeholder item stands in for them, as many lines high as they have items.
 */
interface DeferredChunk {
  scope: Scope;
}

/** Children at the folded depth shown at once; the rest of a longer list come in chunks of this many. */
export const CHUNK_ITEMS = 200;

/** Attributes of a chunk's placeholder: its id, and how many one-line items it stands for. */
export const CHUNK_ATTRIBUTE = 'data-chunk';
export const CHUNK_LINES_ATTRIBUTE = 'data-lines';

/**
 * When the children of stack level `d` are at the folded depth and the first CHUNK_ITEMS of them
 * have been added, adds placeholders for the rest, moves the level past them and returns true.
 */
function chunkRest(sink: MarkupSink, context: TreeContext, stack: Stack, d: number, pos: number, scope: Scope, foldDepth: number): boolean {
  if (d + 1 !== foldDepth || pos - stack.starts[d] !== CHUNK_ITEMS) return false;
  const limit = stack.limits[d];
  const path = d === 0 ? scope.path : stack.paths[d];
  for (let from = pos; from < limit; from += CHUNK_ITEMS) {
    const to = Math.min(limit, from + CHUNK_ITEMS);
    context.chunks.push({ scope: { container: stack.containers[d], names: stack.names[d], path, foldDepth: 1, from, to } });
    sink.add(
      '<li class="json-chunk" ' + CHUNK_ATTRIBUTE + '="' + (context.chunks.length - 1) + '" ' + CHUNK_LINES_ATTRIBUTE + '="' + (to - from) + '"></li>',
    );
  }
  stack.positions[d] = limit;
  return true;
}

/** The markup of `data` as an indented tree, or of the parse-error block when a text is not JSON. */
export function renderJsonTreeMarkup(data: unknown, options: JsonTreeOptions = {}): string {
  return renderJsonTree(data, options).markup;
}

const NOTHING_DEFERRED = () => null;
const NOTHING_LEFT_OUT = { branchMarkup: NOTHING_DEFERRED, chunkMarkup: NOTHING_DEFERRED, chunkHolding: NOTHING_DEFERRED };

/**
 * Renders `data` as a tree. A tree beyond the shown-items budget starts folded at a depth, and
 * those folded branches come without their children (see `JsonTreeRender.branchMarkup`).
 */
export function renderJsonTree(data: unknown, options: JsonTreeOptions = {}): JsonTreeRender {
  const parsed = parseTreeData(data);
  if (!parsed.ok) {
    return { markup: '<div class="json-tree-error">' + escapeMarkup(parsed.message) + '</div>', ...NOTHING_LEFT_OUT };
  }
  const root = parsed.value;
  const kinds = toMap(options.pathHighlights);
  const peers = toMap(options.peerValues);
  const filter = toPathFilter(options.onlyPaths);
  const budget = options.shownItemsBudget ?? SHOWN_ITEMS_BUDGET;

  if (!isContainer(root)) {
    const cls = highlightClass(kinds, ROOT_SCALAR_PATH);
    const markup =
      '<ul class="json-tree"><li' +
      (cls ? ' class="' + cls + '"' + pathAttribute(ROOT_SCALAR_PATH) : '') +
      '>' +
      scalarMarkup(root, changedPeerText(kinds, peers, ROOT_SCALAR_PATH, root)) +
      '</li></ul>';
    return { markup, ...NOTHING_LEFT_OUT };
  }

  const context: TreeContext = {
    kinds,
    peers,
    filter,
    holders: holdersOf(kinds),
    startsOf: memberStartsCache(),
    deferred: [],
    chunks: [],
  };
  const rootIsArray = Array.isArray(root);
  const rootNames = rootIsArray ? null : Object.keys(root);
  let rootClass = highlightClass(kinds, '');
  if (!rootClass && (rootIsArray ? root.length === 0 : rootNames!.length === 0)) {
    rootClass = highlightClass(kinds, ROOT_SCALAR_PATH);
  }
  const sink = new MarkupSink();
  sink.add(
    '<ul class="json-tree"><li class="json-branch json-root' +
      (rootClass ? ' ' + rootClass + '"' + pathAttribute(ROOT_SCALAR_PATH) : '"') +
      '>',
  );
  sink.add(rootIsArray ? OPEN_ARRAY : OPEN_OBJECT);
  children(sink, context, { container: root, names: rootNames, path: null, foldDepth: initialFoldDepth(root, filter, budget) });
  sink.add(rootIsArray ? CLOSE_ARRAY : CLOSE_OBJECT);
  sink.add('</li></ul>');
  const markup = sink.finish();

  const built = new Set<number>();
  const branchMarkup = (id: number): string | null => {
    const branch = Number.isInteger(id) && !built.has(id) ? context.deferred[id] : undefined;
    if (!branch) return null;
    built.add(id);
    const inner = new MarkupSink();
    const foldDepth = initialFoldDepth(branch.container, filter && filterBelow(filter, branch.path), budget);
    children(inner, context, { container: branch.container, names: branch.names, path: branch.path, foldDepth });
    return inner.finish();
  };
  const builtChunks = new Set<number>();
  const chunkMarkup = (id: number): string | null => {
    const chunk = Number.isInteger(id) && !builtChunks.has(id) ? context.chunks[id] : undefined;
    if (!chunk) return null;
    builtChunks.add(id);
    const inner = new MarkupSink();
    children(inner, context, chunk.scope);
    return inner.finish();
  };
  const chunkHolding = (path: string): number | null => {
    for (let id = 0; id < context.chunks.length; id++) {
      if (!builtChunks.has(id) && chunkHolds(context.chunks[id].scope, filter, path)) return id;
    }
    return null;
  };
  return { markup, branchMarkup, chunkMarkup, chunkHolding };
}

/** Whether the range of children a chunk shows holds the child at `path`. */
function chunkHolds(scope: Scope, filter: ReadonlySet<string> | null, path: string): boolean {
  const prefix = scope.path === null ? '' : scope.path + '.';
  if (!path.startsWith(prefix)) return false;
  const step = path.slice(prefix.length);
  const names = scope.names;
  const total = names ? names.length : (scope.container as unknown[]).length;
  const from = scope.from ?? 0;
  const to = scope.to ?? total;
  // Positions in a chunk count the children the filter keeps.
  let position = 0;
  for (let i = 0; i < total && position < to; i++) {
    const name = names ? names[i] : String(i);
    if (filter && !filter.has(prefix + name)) continue;
    if (position >= from && name === step) return true;
    position++;
  }
  return false;
}

/** The kept paths below `path`, relative to it ("a.b.c" below "a" is "b.c"). */
function filterBelow(filter: ReadonlySet<string>, path: string): Set<string> {
  const prefix = path + '.';
  const below = new Set<string>();
  for (const kept of filter) if (kept.startsWith(prefix)) below.add(kept.slice(prefix.length));
  return below;
}

function children(sink: MarkupSink, context: TreeContext, scope: Scope): void {
  if (context.kinds === null && context.peers === null && context.filter === null) plainChildren(sink, context, scope);
  else markedChildren(sink, context, scope);
}

/** Adds a folded branch without its children and keeps them for later; returns its id. */
function deferBranch(context: TreeContext, container: Container, names: string[] | null, path: string): number {
  context.deferred.push({ container, names, path });
  return context.deferred.length - 1;
}

/** The peer text a changed text is marked against, or null when it is not marked. */
function changedPeerText(
  kinds: ReadonlyMap<string, HighlightKind> | null,
  peers: ReadonlyMap<string, unknown> | null,
  path: string,
  value: unknown,
): string | null {
  if (typeof value !== 'string' || !peers || !kinds || kinds.get(path) !== 'changed') return null;
  const peer = peers.get(path);
  return typeof peer === 'string' && peer !== value ? peer : null;
}

/**
 * Items of a scope's descendants when nothing is highlighted, filtered or marked: no paths, except
 * for the branches that are deferred.
 */
function plainChildren(sink: MarkupSink, context: TreeContext, scope: Scope): void {
  const { startsOf } = context;
  const { foldDepth } = scope;
  const stack = new Stack();
  const rootCount = scope.names ? scope.names.length : (scope.container as unknown[]).length;
  stack.push(scope.container, scope.names, null, rootCount, scope.path ?? '', true, scope.from, scope.to);
  const { containers, names, counts } = stack;

  while (stack.depth > 0) {
    const pos = stack.advance(sink);
    if (pos < 0) continue;
    const d = stack.depth - 1;
    if (chunkRest(sink, context, stack, d, pos, scope, foldDepth)) continue;
    const keys = names[d];
    const last = pos + 1 === counts[d];
    const container = containers[d];
    let value: unknown;
    let starts: ItemStarts;
    if (keys) {
      const name = keys[pos];
      value = (container as Record<string, unknown>)[name];
      starts = startsOf(name);
    } else {
      value = (container as unknown[])[pos];
      starts = ELEMENT_STARTS;
    }
    sink.flushIfFull();

    if (isContainer(value)) {
      const isArray = Array.isArray(value);
      const childNames = isArray ? null : Object.keys(value);
      const childCount = isArray ? (value as unknown[]).length : childNames!.length;
      if (childCount > 0) {
        if (d + 1 === foldDepth) {
          // Nothing is marked, so the children built later need no path.
          const id = deferBranch(context, value, childNames, '');
          sink.add(deferredStart(id, '', isArray, keys ? starts.key : ''));
          sink.add((isArray ? ARRAY_ENDINGS : OBJECT_ENDINGS)[last ? 1 : 0]);
          continue;
        }
        sink.add(isArray ? starts.array : starts.object);
        stack.push(value, childNames, null, childCount, '', last);
        continue;
      }
    }
    sink.addPlainLeaf(starts, value, last);
  }
}

/** The start of a deferred branch's item up to its (empty) nested list. */
function deferredStart(id: number, classes: string, isArray: boolean, key: string, attributes = ''): string {
  return (
    '<li class="json-branch is-collapsed' +
    (classes ? ' ' + classes : '') +
    '" ' +
    DEFERRED_ATTRIBUTE +
    '="' +
    id +
    '"' +
    attributes +
    '>' +
    FOLDED_TOGGLE +
    key +
    (isArray ? OPEN_ARRAY : OPEN_OBJECT)
  );
}

/** Items of a scope's descendants with highlights, a path filter or peer values: builds paths. */
function markedChildren(sink: MarkupSink, context: TreeContext, scope: Scope): void {
  const { kinds, peers, filter, holders, startsOf } = context;
  const { foldDepth } = scope;
  const stack = new Stack();
  // The paths of the scope's own children have no prefix at the root.
  const childPath = (path: string | null, step: string) => (path === null ? step : path + '.' + step);
  const pushFrame = (container: Container, childNames: string[] | null, path: string | null, last: boolean, from?: number, to?: number) => {
    const total = childNames ? childNames.length : (container as unknown[]).length;
    let kept: number[] | null = null;
    if (filter) {
      kept = [];
      for (let i = 0; i < total; i++) {
        if (filter.has(childPath(path, childNames ? childNames[i] : String(i)))) kept.push(i);
      }
    }
    stack.push(container, childNames, kept, kept ? kept.length : total, path ?? '', last, from, to);
  };
  pushFrame(scope.container, scope.names, scope.path, true, scope.from, scope.to);
  const { containers, names, counts, paths } = stack;

  while (stack.depth > 0) {
    const pos = stack.advance(sink);
    if (pos < 0) continue;
    const d = stack.depth - 1;
    if (chunkRest(sink, context, stack, d, pos, scope, foldDepth)) continue;
    const keys = names[d];
    const last = pos + 1 === counts[d];
    const keptHere = stack.kept[d];
    const index = keptHere ? keptHere[pos] : pos;
    const container = containers[d];
    let value: unknown;
    let step: string;
    let key = '';
    if (keys) {
      step = keys[index];
      value = (container as Record<string, unknown>)[step];
      key = startsOf(step).key;
    } else {
      step = String(index);
      value = (container as unknown[])[index];
    }
    const path = childPath(d === 0 ? scope.path : paths[d], step);
    const cls = highlightClass(kinds, path);
    sink.flushIfFull();

    if (isContainer(value)) {
      const isArray = Array.isArray(value);
      const childNames = isArray ? null : Object.keys(value);
      if ((isArray ? (value as unknown[]).length : childNames!.length) > 0) {
        // A branch highlighted as a whole shows its colour folded or not; only the others need the mark.
        const classes = cls || (holders?.has(path) ? HOLDS_HIGHLIGHT_CLASS : '');
        const attributes = classes ? pathAttribute(path) : '';
        if (d + 1 === foldDepth) {
          const id = deferBranch(context, value, childNames, path);
          sink.add(deferredStart(id, classes, isArray, key, attributes));
          sink.add((isArray ? ARRAY_ENDINGS : OBJECT_ENDINGS)[last ? 1 : 0]);
          continue;
        }
        sink.add(classes ? '<li class="json-branch ' + classes + '"' + attributes + '>' : BRANCH_ITEM);
        sink.add(TOGGLE + key);
        sink.add(isArray ? OPEN_ARRAY : OPEN_OBJECT);
        pushFrame(value, childNames, path, last);
        continue;
      }
    }
    sink.add(cls ? '<li class="' + cls + '"' + pathAttribute(path) + '>' + key : LEAF_ITEM + key);
    sink.addLeaf(value, changedPeerText(kinds, peers, path, value), last);
  }
}
