// The body's JSON support in two sizes. Up to LARGE_BODY_CHARS the JSON language parses the text
// (colours, folding, indentation and the completion's sense of place come from its syntax tree).
// A longer body is not parsed: the parser re-reads a large part of the text on every keystroke
// and never catches up with a body of megabytes. There the lines in view are coloured one by one,
// and folds and indentation are read from the lines near the caret, so that a keystroke costs the
// same whatever the body's size. Completion in the body needs the syntax tree for the caret's
// place, so a large body offers none.
import { json } from '@codemirror/lang-json';
import { foldService, indentService } from '@codemirror/language';
import { Compartment, EditorState, RangeSetBuilder, StateField, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { bracketPartners, LONGEST_READ_LINE, partnerOf } from './bracketPartners';
import { foldRangeOfLine, jsonLineTokens, type JsonTokenKind } from './jsonLines';

/** From this length on, a body is not parsed. */
export const LARGE_BODY_CHARS = 100_000;
/** A large body is parsed again once it is shorter than this (no switching back and forth). */
export const PARSED_AGAIN_BELOW = 80_000;

/** Whether a text of this length is large, given whether it was before. */
export function isLargeBody(length: number, wasLarge: boolean): boolean {
  return length >= LARGE_BODY_CHARS || (wasLarge && length >= PARSED_AGAIN_BELOW);
}

const TOKEN_CLASS: Record<JsonTokenKind, string> = {
  key: 'cm-json-key',
  string: 'cm-json-string',
  literal: 'cm-json-literal',
};
const tokenMarks = Object.fromEntries(Object.entries(TOKEN_CLASS).map(([kind, cls]) => [kind, Decoration.mark({ class: cls })])) as Record<
  JsonTokenKind,
  Decoration
>;

function lineColours(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const { doc } = view.state;
  for (const { from, to } of view.visibleRanges) {
    for (let at = from; at <= to; ) {
      const line = doc.lineAt(at);
      if (line.length <= LONGEST_READ_LINE) {
        for (const token of jsonLineTokens(line.text)) {
          if (token.to > token.from) builder.add(line.from + token.from, line.from + token.to, tokenMarks[token.kind]);
        }
      }
      at = line.to + 1;
    }
  }
  return builder.finish();
}

const lineColouring = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = lineColours(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = lineColours(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

// The same colours the parsed body gets from its highlight style.
const colourTheme = EditorView.baseTheme({
  '.cm-json-key': { color: 'var(--vaq-json-key)' },
  '.cm-json-string': { color: 'var(--vaq-json-string)' },
  '.cm-json-literal': { color: 'var(--vaq-json-value)' },
});

const BLOCK_OPENED = /[{[]\s*$/;
const BLOCK_CLOSED = /^\s*[}\]]/;

const largeSupport: Extension = [
  lineColouring,
  colourTheme,
  foldService.of((state, lineStart) => foldRangeOfLine(state.doc, lineStart, LONGEST_READ_LINE, (at) => partnerOf(state, at))),
  // One unit deeper after an opening bracket, one less before a closing one.
  indentService.of((context, pos) => {
    const line = context.lineAt(pos, -1);
    const before = line.text.slice(0, Math.max(0, pos - line.from));
    const base = context.lineIndent(line.from, -1);
    const deeper = BLOCK_OPENED.test(before) ? context.unit : 0;
    const shallower = BLOCK_CLOSED.test(context.textAfterPos(pos)) ? context.unit : 0;
    return Math.max(0, base + deeper - shallower);
  }),
];

const support = new Compartment();

const largeMode = StateField.define<boolean>({
  create: (state) => isLargeBody(state.doc.length, false),
  update: (large, tr) => (tr.docChanged ? isLargeBody(tr.newDoc.length, large) : large),
});

/** The body's JSON support for a text of this length, switching as the text grows or shrinks. */
export function bodyJsonSupport(initialLength: number): Extension {
  const initiallyLarge = isLargeBody(initialLength, false);
  return [
    largeMode,
    bracketPartners,
    support.of(initiallyLarge ? largeSupport : json()),
    EditorState.transactionExtender.of((tr) => {
      if (!tr.docChanged) return null;
      const was = tr.startState.field(largeMode);
      const now = isLargeBody(tr.newDoc.length, was);
      return now === was ? null : { effects: support.reconfigure(now ? largeSupport : json()) };
    }),
  ];
}

/** Whether the body is in its large form (not parsed). */
export function isLargeMode(state: EditorState): boolean {
  return state.field(largeMode, false) ?? false;
}
