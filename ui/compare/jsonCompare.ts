// Leaf paths, equality, differences and filtering of two JSON documents, and the reading of
// stored compare slots. Everything here is iterative so deeply nested documents are safe.
import type { HighlightKind } from '../results/highlight';
import { orderDifferences, shownDifferences } from './differenceSteps';

export type CompareSide = 'left' | 'right';
export type CompareMode = 'diff' | 'full';

export interface CompareSlot {
  id: string;
  host: string;
  alias: string | null;
  label: string;
  addedAt: number;
  data: unknown;
}

export interface StoredCompareSlots {
  left: CompareSlot | null;
  right: CompareSlot | null;
}

export const ROOT_PATH = '(root)';
export const NO_ID_LABEL = '(no _id)';
export const MANUAL_HOST = 'manual';

const hasOwn = (obj: object, key: string): boolean => Object.prototype.hasOwnProperty.call(obj, key);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isNonEmptyContainer(value: unknown): value is Record<string, unknown> | unknown[] {
  if (Array.isArray(value)) return value.length > 0;
  if (isObject(value)) {
    for (const key in value) if (hasOwn(value, key)) return true;
  }
  return false;
}

/** Every leaf of a JSON value by its dotted path, in document order. */
export function leafValues(value: unknown): Map<string, unknown> {
  const leaves = new Map<string, unknown>();
  if (!isNonEmptyContainer(value)) {
    leaves.set(ROOT_PATH, value);
    return leaves;
  }
  interface Frame {
    container: Record<string, unknown> | unknown[];
    keys: string[] | null;
    pos: number;
    count: number;
    path: string;
  }
  const open = (container: Record<string, unknown> | unknown[], path: string): Frame => {
    const keys = Array.isArray(container) ? null : Object.keys(container);
    return { container, keys, pos: 0, count: keys ? keys.length : (container as unknown[]).length, path };
  };
  const stack: Frame[] = [open(value, '')];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    if (frame.pos >= frame.count) {
      stack.pop();
      continue;
    }
    const index = frame.pos++;
    const name = frame.keys ? frame.keys[index] : String(index);
    const child = frame.keys
      ? (frame.container as Record<string, unknown>)[name]
      : (frame.container as unknown[])[index];
    const path = stack.length === 1 ? name : frame.path + '.' + name;
    if (isNonEmptyContainer(child)) stack.push(open(child, path));
    else leaves.set(path, child);
  }
  return leaves;
}

class Literal {
  constructor(readonly text: string) {}
}

/** JSON text with the members of every object sorted by name; list order is kept. */
export function canonicalJson(value: unknown): string {
  let out = '';
  const stack: unknown[] = [value];
  while (stack.length > 0) {
    const item = stack.pop();
    if (item instanceof Literal) {
      out += item.text;
    } else if (Array.isArray(item)) {
      stack.push(new Literal(']'));
      for (let i = item.length - 1; i >= 0; i--) {
        stack.push(item[i] === undefined ? null : item[i]);
        if (i > 0) stack.push(new Literal(','));
      }
      stack.push(new Literal('['));
    } else if (isObject(item)) {
      const keys = Object.keys(item)
        .filter((k) => item[k] !== undefined)
        .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
      stack.push(new Literal('}'));
      for (let i = keys.length - 1; i >= 0; i--) {
        stack.push(item[keys[i]]);
        stack.push(new Literal((i > 0 ? ',' : '') + JSON.stringify(keys[i]) + ':'));
      }
      stack.push(new Literal('{'));
    } else {
      out += JSON.stringify(item) ?? 'null';
    }
  }
  return out;
}

/** Equality of two leaf values: member order never matters, numbers compare by value. */
export function jsonEqual(a: unknown, b: unknown): boolean {
  if (a === undefined || b === undefined) return a === b;
  const aObj = typeof a === 'object' && a !== null;
  const bObj = typeof b === 'object' && b !== null;
  if (!aObj || !bObj) return a === b;
  return canonicalJson(a) === canonicalJson(b);
}

export interface PathRow {
  path: string;
  a: unknown;
  b: unknown;
  hasA: boolean;
  hasB: boolean;
  equal: boolean;
}

export interface DocumentDiff {
  rows: PathRow[];
  onlyA: Set<string>;
  onlyB: Set<string>;
  changed: Set<string>;
  /**
   * For each path only B has, in B's order: the nearest path before it in B that A has too
   * (null when there is none). It places B's additions in a reading order of both documents.
   */
  onlyBAfter: Map<string, string | null>;
}

/** Flattens both documents once and compares them path by path. */
export function compareDocuments(a: unknown, b: unknown): DocumentDiff {
  const leavesA = leafValues(a);
  const leavesB = leafValues(b);
  const rows: PathRow[] = [];
  const onlyA = new Set<string>();
  const onlyB = new Set<string>();
  const changed = new Set<string>();
  for (const [path, va] of leavesA) {
    const vb = leavesB.get(path);
    // One lookup for every path B holds a defined value at.
    if (vb !== undefined || leavesB.has(path)) {
      const equal = jsonEqual(va, vb);
      if (!equal) changed.add(path);
      rows.push({ path, a: va, b: vb, hasA: true, hasB: true, equal });
    } else {
      onlyA.add(path);
      rows.push({ path, a: va, b: undefined, hasA: true, hasB: false, equal: false });
    }
  }
  const onlyBAfter = new Map<string, string | null>();
  let shared: string | null = null;
  for (const [path, vb] of leavesB) {
    if (leavesA.has(path)) {
      shared = path;
      continue;
    }
    onlyB.add(path);
    onlyBAfter.set(path, shared);
    rows.push({ path, a: undefined, b: vb, hasA: false, hasB: true, equal: false });
  }
  return { rows, onlyA, onlyB, changed, onlyBAfter };
}

export function diffPaths(a: unknown, b: unknown): { onlyA: Set<string>; onlyB: Set<string>; changed: Set<string> } {
  const { onlyA, onlyB, changed } = compareDocuments(a, b);
  return { onlyA, onlyB, changed };
}

function unionOf(diff: DocumentDiff): Set<string> {
  return new Set([...diff.onlyA, ...diff.onlyB, ...diff.changed]);
}

export function differingPaths(a: unknown, b: unknown): Set<string> {
  return unionOf(compareDocuments(a, b));
}

function kindsOf(diff: DocumentDiff): Map<string, HighlightKind> {
  const kinds = new Map<string, HighlightKind>();
  for (const p of diff.onlyA) kinds.set(p, 'onlyA');
  for (const p of diff.onlyB) kinds.set(p, 'onlyB');
  for (const p of diff.changed) kinds.set(p, 'changed');
  return kinds;
}

export function diffKindByPath(a: unknown, b: unknown): Map<string, HighlightKind> {
  return kindsOf(compareDocuments(a, b));
}

export function pathRows(a: unknown, b: unknown): PathRow[] {
  return compareDocuments(a, b).rows;
}

function peersOf(diff: DocumentDiff, side: 'A' | 'B'): Map<string, unknown> {
  const peers = new Map<string, unknown>();
  for (const row of diff.rows) if (!row.equal) peers.set(row.path, side === 'A' ? row.b : row.a);
  return peers;
}

/** For every path that differs, the value of the other document there (undefined when it lacks it). */
export function peerValuesFor(a: unknown, b: unknown, side: 'A' | 'B'): Map<string, unknown> {
  return peersOf(compareDocuments(a, b), side);
}

export function parseFilterTerms(text: string): string[] {
  return text
    .split(',')
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

function valueMatches(value: unknown, present: boolean, term: string): boolean {
  if (!present) return false;
  if (value === null) return term === 'null';
  switch (typeof value) {
    case 'string':
      return value.toLowerCase().includes(term);
    case 'number':
    case 'boolean':
      return String(value).toLowerCase().includes(term);
    default:
      return (JSON.stringify(value) ?? '').toLowerCase().includes(term);
  }
}

function matchingPaths(diff: DocumentDiff, terms: readonly string[], onlyDifferences: boolean): Set<string> {
  const lowered = terms.map((t) => t.toLowerCase());
  if (lowered.length === 0) return onlyDifferences ? unionOf(diff) : new Set();
  const result = new Set<string>();
  for (const row of diff.rows) {
    if (onlyDifferences && row.equal) continue;
    const path = row.path.toLowerCase();
    for (const term of lowered) {
      if (path.includes(term) || valueMatches(row.a, row.hasA, term) || valueMatches(row.b, row.hasB, term)) {
        result.add(row.path);
        break;
      }
    }
  }
  return result;
}

export function filterMatchingPaths(
  a: unknown,
  b: unknown,
  terms: readonly string[],
  onlyDifferences: boolean,
): Set<string> {
  return matchingPaths(compareDocuments(a, b), terms, onlyDifferences);
}

export interface PanelInputs {
  pathHighlights: Map<string, HighlightKind> | null;
  onlyPaths: Set<string> | null;
  peerValues: Map<string, unknown> | null;
}

export interface CompareViewState {
  comparing: boolean;
  noDifferences: boolean;
  noMatches: boolean;
  left: PanelInputs;
  right: PanelInputs;
  /** The highlighted paths the panels show, in reading order. */
  steps: readonly string[];
}

const UNMARKED: PanelInputs = { pathHighlights: null, onlyPaths: null, peerValues: null };

/** What two documents' differences give, computed once per pair and kept while only the filter or mode changes. */
export interface ComparedPair {
  diff: DocumentDiff;
  differing: Set<string>;
  kinds: Map<string, HighlightKind>;
  peersA: Map<string, unknown>;
  peersB: Map<string, unknown>;
  /** Every differing path in reading order. */
  order: string[];
}

export function comparePair(left: CompareSlot | null, right: CompareSlot | null): ComparedPair | null {
  if (!left || !right) return null;
  const diff = compareDocuments(left.data, right.data);
  return { diff, differing: unionOf(diff), kinds: kindsOf(diff), peersA: peersOf(diff, 'A'), peersB: peersOf(diff, 'B'), order: orderDifferences(diff) };
}

/** The view of a compared pair for a mode and a filter text; it filters and never compares again. */
export function viewOfPair(pair: ComparedPair | null, mode: CompareMode, filterText: string): CompareViewState {
  if (!pair) {
    return { comparing: false, noDifferences: false, noMatches: false, left: UNMARKED, right: UNMARKED, steps: [] };
  }
  const terms = parseFilterTerms(filterText);
  let visible: Set<string> | null = null;
  if (terms.length > 0) visible = matchingPaths(pair.diff, terms, mode === 'diff');
  else if (mode === 'diff') visible = pair.differing;
  const noDifferences = mode === 'diff' && terms.length === 0 && visible !== null && visible.size === 0;
  const noMatches = terms.length > 0 && visible !== null && visible.size === 0;
  return {
    comparing: true,
    noDifferences,
    noMatches,
    left: { pathHighlights: pair.kinds, onlyPaths: visible, peerValues: pair.peersA },
    right: { pathHighlights: pair.kinds, onlyPaths: visible, peerValues: pair.peersB },
    steps: shownDifferences(pair.order, visible),
  };
}

export function computeCompareView(
  left: CompareSlot | null,
  right: CompareSlot | null,
  mode: CompareMode,
  filterText: string,
): CompareViewState {
  return viewOfPair(comparePair(left, right), mode, filterText);
}

// ---- slots ----

export function labelOf(data: unknown): string {
  if (!isObject(data) || !hasOwn(data, '_id')) return NO_ID_LABEL;
  const id = data._id;
  if (id === null || id === undefined || id === '') return NO_ID_LABEL;
  if (typeof id === 'string') return id;
  if (typeof id === 'number' || typeof id === 'boolean') return String(id);
  return JSON.stringify(id) ?? NO_ID_LABEL;
}

export function newSlotId(now: number = Date.now()): string {
  const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (c && typeof c.randomUUID === 'function') {
    try {
      return c.randomUUID();
    } catch {
      // fall through to the clock-based form
    }
  }
  let random = '';
  while (random.length < 8) random += Math.random().toString(36).slice(2);
  return `cmp_${now}_${random.slice(0, 8)}`;
}

export function makeCompareSlot(host: string, alias: string | null, data: unknown, now: number = Date.now()): CompareSlot {
  return { id: newSlotId(now), host, alias, label: labelOf(data), addedAt: now, data };
}

export function sanitizeCompareSlot(value: unknown, now: number = Date.now()): CompareSlot | null {
  if (!isObject(value)) return null;
  const { id, host, alias, label, addedAt } = value;
  if (typeof id !== 'string' || id === '' || typeof host !== 'string') return null;
  return {
    id,
    host,
    alias: typeof alias === 'string' && alias.trim() !== '' ? alias : null,
    label: typeof label === 'string' && label !== '' ? label : NO_ID_LABEL,
    addedAt: typeof addedAt === 'number' && Number.isFinite(addedAt) ? addedAt : now,
    data: hasOwn(value, 'data') ? value.data : null,
  };
}

/** The pair of slots in a stored value: {left, right}, or the older list of slots. */
export function readCompareSlots(stored: unknown, now: number = Date.now()): StoredCompareSlots {
  if (Array.isArray(stored)) {
    const valid: CompareSlot[] = [];
    for (const item of stored) {
      const slot = sanitizeCompareSlot(item, now);
      if (slot) valid.push(slot);
      if (valid.length === 2) break;
    }
    return { left: valid[0] ?? null, right: valid[1] ?? null };
  }
  if (isObject(stored) && (hasOwn(stored, 'left') || hasOwn(stored, 'right'))) {
    return { left: sanitizeCompareSlot(stored.left, now), right: sanitizeCompareSlot(stored.right, now) };
  }
  return { left: null, right: null };
}
