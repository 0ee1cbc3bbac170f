// Variable tokens coloured by whether the request has that variable, and the bracket pair at the
// caret, both drawn as marks over the lines in view only.
import { EditorState, RangeSetBuilder, StateEffect, StateField, type Extension } from '@codemirror/state';
import { Decoration, EditorView, MatchDecorator, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { bracketPairAtCaret } from './bracketPair';
import { partnerOf } from './bracketPartners';
import { caretPairInLines } from './jsonLines';

export const KNOWN_CLASS = 'vaq-direct-var vaq-direct-var--known';
export const UNKNOWN_CLASS = 'vaq-direct-var vaq-direct-var--unknown';
export const BRACKET_CLASS = 'vaq-bracket-match';

/** Up to this length the pair is found by reading the whole text; beyond it, from the lines near the caret. */
export const TEXT_SCAN_LIMIT = 100_000;


export const setKnownVariables = StateEffect.define<ReadonlySet<string>>();

export const knownVariables = StateField.define<ReadonlySet<string>>({
  create: () => new Set(),
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setKnownVariables)) return effect.value;
    return value;
  },
});

const knownMark = Decoration.mark({ class: KNOWN_CLASS });
const unknownMark = Decoration.mark({ class: UNKNOWN_CLASS });
const bracketMark = Decoration.mark({ class: BRACKET_CLASS });

/** "<", one or more characters that are neither whitespace nor angle brackets, and ">". */
export const TOKEN_PATTERN = /<([^\s<>]+)>/g;

const tokenDecorator = new MatchDecorator({
  regexp: TOKEN_PATTERN,
  decoration: (match, view) => (view.state.field(knownVariables).has(match[1]) ? knownMark : unknownMark),
});

const tokenMarks = ViewPlugin.fromClass(
  class {
    marks: DecorationSet;
    constructor(view: EditorView) {
      this.marks = tokenDecorator.createDeco(view);
    }
    update(update: ViewUpdate) {
      if (update.startState.field(knownVariables) !== update.state.field(knownVariables)) this.marks = tokenDecorator.createDeco(update.view);
      else this.marks = tokenDecorator.updateDeco(update, this.marks);
    }
  },
  { decorations: (plugin) => plugin.marks },
);

/** The bracket pair at the caret: the bracket after it, or else an opening bracket just before it. */
export function caretBracketPair(state: EditorState): [number, number] | null {
  const caret = state.selection.main.head;
  if (state.doc.length <= TEXT_SCAN_LIMIT) return bracketPairAtCaret(state.doc.toString(), caret);
  return caretPairInLines(state.doc, caret, (at) => partnerOf(state, at));
}

function insideToken(state: EditorState, position: number): boolean {
  const line = state.doc.lineAt(position);
  for (const match of line.text.matchAll(TOKEN_PATTERN)) {
    const start = line.from + match.index;
    if (position >= start && position < start + match[0].length) return true;
  }
  return false;
}

const bracketPair = StateField.define<DecorationSet>({
  create: (state) => bracketMarks(state),
  update: (marks, tr) => (tr.docChanged || tr.selection ? bracketMarks(tr.state) : marks),
  provide: (field) => EditorView.decorations.from(field),
});

function bracketMarks(state: EditorState): DecorationSet {
  const pair = caretBracketPair(state);
  const builder = new RangeSetBuilder<Decoration>();
  if (pair) for (const at of pair) if (!insideToken(state, at)) builder.add(at, at + 1, bracketMark);
  return builder.finish();
}

export function variableTokens(): Extension {
  return [knownVariables, tokenMarks];
}

export function caretBracketMatching(): Extension {
  return bracketPair;
}
