// Completion in the request body: the query DSL keys valid where the caret is (a schema of ours,
// queryDsl.json), the field names of the request's index with their types, and enumerated values.
import type { Completion, CompletionContext, CompletionResult, CompletionSource } from '@codemirror/autocomplete';
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import schemaData from './queryDsl.json';

export interface FieldName {
  name: string;
  type?: string;
}

/** The most field names offered at once; the typed start narrows them first. */
export const MAX_FIELD_OPTIONS = 200;

type Schema = Record<string, string | Record<string, string>>;
const SCHEMA = schemaData as Schema;

/** Where the caret is in the JSON: a key of an object, or a value under a key. */
export interface JsonPlace {
  role: 'key' | 'value';
  /** Keys from the top to the object the caret is in (arrays are passed through). */
  path: string[];
  /** For a value: its key. */
  key: string | null;
  /** What is written of the word so far, and where it starts (after an opening quote). */
  partial: string;
  from: number;
  quoted: boolean;
}

function nameOf(state: EditorState, property: SyntaxNode): string | null {
  const name = property.getChild('PropertyName');
  if (!name) return null;
  const text = state.doc.sliceString(name.from, name.to);
  return text.length >= 2 && text.startsWith('"') && text.endsWith('"') ? text.slice(1, -1) : text;
}

/** Keys of the properties that hold this node, from the top down. */
function keysAbove(state: EditorState, node: SyntaxNode | null): string[] {
  const keys: string[] = [];
  for (let at = node; at; at = at.parent) {
    if (at.name === 'Property') keys.unshift(nameOf(state, at) ?? '');
  }
  return keys;
}

export function jsonPlaceAt(state: EditorState, pos: number): JsonPlace | null {
  const line = state.doc.lineAt(pos);
  const before = line.text.slice(0, pos - line.from);
  let quotes = 0;
  let lastQuote = -1;
  for (let i = 0; i < before.length; i++) {
    if (before[i] === '\\') i++;
    else if (before[i] === '"') {
      quotes++;
      lastQuote = i;
    }
  }
  const quoted = quotes % 2 === 1;
  let partial: string;
  if (quoted) partial = before.slice(lastQuote + 1);
  else {
    partial = /[\w.@-]*$/.exec(before)![0];
    const previous = before.slice(0, before.length - partial.length).trimEnd().slice(-1);
    if (!'{,:['.includes(previous) || previous === '') return null;
  }
  const from = pos - partial.length;

  let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1);
  while (node && node.name !== 'Property' && node.name !== 'Object' && node.name !== 'Array') node = node.parent;
  if (!node) return null;
  if (node.name === 'Property') {
    const colon = node.getChild(':');
    if (colon && colon.to <= from) return { role: 'value', path: keysAbove(state, node.parent), key: nameOf(state, node), partial, from, quoted };
    return { role: 'key', path: keysAbove(state, node.parent), key: null, partial, from, quoted };
  }
  if (node.name === 'Object') return { role: 'key', path: keysAbove(state, node), key: null, partial, from, quoted };
  // A value in an array: it belongs to the array's key.
  const holder = node.parent?.name === 'Property' ? node.parent : null;
  if (!holder) return null;
  return { role: 'value', path: keysAbove(state, holder.parent), key: nameOf(state, holder), partial, from, quoted };
}

/** The kind of the value under `key` in a value of kind `kind`. */
export function childKind(kind: string, key: string): string {
  const spec = SCHEMA[kind];
  if (typeof spec === 'string') return childKind(spec, key);
  if (spec) return spec[key] ?? 'any';
  if (kind.startsWith('fields:') || kind.startsWith('names:')) return kind.slice(kind.indexOf(':') + 1);
  return 'any';
}

export function kindAt(path: readonly string[]): string {
  let kind = 'root';
  for (const key of path) kind = childKind(kind, key);
  return kind;
}

function resolved(kind: string): string | Record<string, string> {
  const spec = SCHEMA[kind];
  return typeof spec === 'string' ? resolved(spec) : (spec ?? kind);
}

// The fields in name order, kept per list: a typed start is then found by halving, not by
// reading every name (a mapping may hold 100 000 fields).
const fieldsByName = new WeakMap<readonly FieldName[], readonly FieldName[]>();

function inNameOrder(fields: readonly FieldName[]): readonly FieldName[] {
  let sorted = fieldsByName.get(fields);
  if (!sorted) {
    sorted = [...fields].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    fieldsByName.set(fields, sorted);
  }
  return sorted;
}

function fieldOptions(fields: readonly FieldName[], partial: string): Completion[] {
  const sorted = inNameOrder(fields);
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (sorted[middle].name < partial) low = middle + 1;
    else high = middle;
  }
  const picked: Completion[] = [];
  for (let i = low; i < sorted.length && picked.length < MAX_FIELD_OPTIONS && sorted[i].name.startsWith(partial); i++) {
    picked.push({ label: sorted[i].name, detail: sorted[i].type, type: 'variable' });
  }
  return picked;
}

/** The options for a place in the body, given the index's fields. */
export function bodyOptions(place: JsonPlace, fields: readonly FieldName[]): Completion[] {
  if (place.role === 'key') {
    const spec = resolved(kindAt(place.path));
    if (typeof spec === 'string') {
      if (!spec.startsWith('fields:')) return [];
      return fieldOptions(fields, place.partial);
    }
    return Object.entries(spec)
      .filter(([key]) => key.startsWith(place.partial))
      .map(([key, kind]) => ({ label: key, detail: kind.startsWith('enum:') ? kind.slice(5).replaceAll(',', ' | ') : undefined, type: 'property' }));
  }
  const kind = childKind(kindAt(place.path), place.key ?? '');
  if (kind.startsWith('enum:')) return kind.slice(5).split(',').filter((v) => v.startsWith(place.partial)).map((label) => ({ label, type: 'enum' }));
  const spec = resolved(kind);
  if (kind === 'field' || kind === 'fieldList' || (typeof spec === 'string' && spec.startsWith('fields:'))) return fieldOptions(fields, place.partial);
  return [];
}

/** How an option goes in: its string closed, and a key followed by ": ". */
function applied(option: Completion, place: JsonPlace, closed: boolean): Completion {
  const tail = place.role === 'key' ? '": ' : '"';
  if (place.quoted) return closed ? option : { ...option, apply: `${option.label}${tail}` };
  return { ...option, apply: `"${option.label}${tail}` };
}

export function bodyCompletionSource(fields: () => readonly FieldName[]): CompletionSource {
  return (context: CompletionContext): CompletionResult | null => {
    const place = jsonPlaceAt(context.state, context.pos);
    if (!place) return null;
    if (!place.quoted && place.partial === '' && !context.explicit) return null;
    const options = bodyOptions(place, fields()).filter((o) => o.label !== place.partial || place.role === 'value');
    if (options.length === 0) return null;
    const closed = context.state.doc.sliceString(context.pos, context.pos + 1) === '"';
    // The options already start with what is typed, in order: the editor's own matching and
    // sorting of them again cost more than finding them (with 100 000 fields); each keystroke asks anew.
    const typed = place.partial.length;
    return { from: place.from, to: context.pos, options: options.map((o) => applied(o, place, closed)), filter: false, getMatch: () => (typed > 0 ? [0, typed] : []) };
  };
}
