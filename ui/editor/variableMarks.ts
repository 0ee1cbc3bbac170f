// Variable tokens coloured by whether the request has that variable, and the bracket pair at the
// caret, both drawn as marks over the lines in view only.
import { matchBrackets, syntaxTree } from '@codemirror/language';
import { EditorState, RangeSetBuilder, StateEffect, StateField, type Extension } from '@codemirror/state';
import { Decoration, EditorView, MatchDecorator, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { bracketPairAtCaret } from './bracketPair';

export const KNOWN_CLASS = 'vaq-direct-var vaq-direct-var--known';
export const UNKNOWN_CLASS = 'vaq-direct-var vaq-direct-var--unknown';
export const BRACKET_CLASS = 'vaq-bracket-match';

/** Up to this length the pair is found by reading the text; beyond it, from the syntax tree. */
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

function isOpener(char: string): boolean {
  return char === '{' || char === '[';
}

/** The pair of the bracket at this position, read from the syntax tree (large texts). */
function treePairAt(state: EditorState, position: number): [number, number] | null {
  const char = state.doc.sliceString(position, position + 1);
  if (char !== '{' && char !== '[' && char !== '}' && char !== ']') return null;
  const match = matchBrackets(state, isOpener(char) ? position : position + 1, isOpener(char) ? 1 : -1);
  if (!match || !match.matched || !match.end) return null;
  const other = isOpener(char) ? match.end.from : match.end.from;
  return position < other ? [position, other] : [other, position];
}

/** The bracket pair at the caret: the bracket after it, or else an opening bracket just before it. */
export function caretBracketPair(state: EditorState): [number, number] | null {
  const caret = state.selection.main.head;
  if (state.doc.length <= TEXT_SCAN_LIMIT) return bracketPairAtCaret(state.doc.toString(), caret);
  // Brackets inside strings are not brackets: the tree says where strings are.
  const inString = (at: number) => syntaxTree(state).resolveInner(at, 1).name === 'String';
  const here = inString(caret) ? null : treePairAt(state, caret);
  if (here) return here;
  const before = state.doc.sliceString(caret - 1, caret);
  return isOpener(before) && !inString(caret - 1) ? treePairAt(state, caret - 1) : null;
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
