// The extensions of the request editor's two forms: the one-line path and the JSON body.
import { acceptCompletion, autocompletion, completionStatus, type CompletionSource } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap, insertNewlineAndIndent } from '@codemirror/commands';
import { codeFolding, foldGutter, foldKeymap, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import { EditorState, Prec, type Extension } from '@codemirror/state';
import { drawSelection, EditorView, keymap, placeholder } from '@codemirror/view';
import { tags } from '@lezer/highlight';
import { editorTheme } from './editorTheme';
import { bodyJsonSupport } from './largeBody';
import { caretBracketMatching, variableTokens } from './variableMarks';

export type EditorKind = 'url' | 'body';

export interface EditorActions {
  /** Ctrl+Enter: run the request. */
  run(): void;
  /** Ctrl+Shift+F or Alt+Shift+F in the body: format it. */
  format(): void;
  /** Ctrl+Up (-1, older) or Ctrl+Down (+1, newer): true when an entry was put in. */
  walkHistory(step: -1 | 1): boolean;
  /** A paste of this text, before it is inserted: true when it was taken as a whole request. */
  paste(text: string): boolean;
}

/** The most options the completion list draws at once (it draws others as the highlight moves to them); the sources narrow them first. */
export const MAX_OPTIONS_SHOWN = 30;

const highlight = HighlightStyle.define([
  { tag: tags.propertyName, color: 'var(--vaq-json-key)' },
  { tag: tags.string, color: 'var(--vaq-json-string)' },
  { tag: [tags.number, tags.bool, tags.null], color: 'var(--vaq-json-value)' },
]);

/** One line: a line break typed or pasted becomes a space. */
const singleLine = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged || tr.newDoc.lines === 1) return tr;
  let inserted = false;
  tr.changes.iterChanges((_fa, _ta, _fb, _tb, text) => {
    if (text.lines > 1) inserted = true;
  });
  if (!inserted) return tr;
  const changes: { from: number; to: number; insert: string }[] = [];
  tr.changes.iterChanges((from, to, _fb, _tb, text) => changes.push({ from, to, insert: text.toString().replace(/\r?\n/g, ' ') }));
  return { changes, selection: tr.selection, effects: tr.effects, scrollIntoView: tr.scrollIntoView };
});

function actionKeys(kind: EditorKind, actions: EditorActions): Extension {
  const format = () => {
    actions.format();
    return true;
  };
  return Prec.highest(
    keymap.of([
      { key: 'Mod-Enter', run: () => (actions.run(), true) },
      // Tab takes the highlighted option; while a list is open it never moves the focus away.
      { key: 'Tab', run: (view) => completionStatus(view.state) !== null && (acceptCompletion(view) || true) },
      { key: 'Mod-ArrowUp', run: (view) => completionStatus(view.state) === null && actions.walkHistory(-1) },
      { key: 'Mod-ArrowDown', run: (view) => completionStatus(view.state) === null && actions.walkHistory(1) },
      ...(kind === 'body'
        ? [
            { key: 'Mod-Shift-f', run: format },
            { key: 'Alt-Shift-f', run: format },
          ]
        : [{ key: 'Enter', run: (view: EditorView) => completionStatus(view.state) === 'active' && acceptCompletion(view) }]),
    ]),
  );
}

export function requestEditorExtensions(options: {
  kind: EditorKind;
  placeholder: string;
  completions: readonly CompletionSource[];
  actions: EditorActions;
  label: string;
  testId: string;
  /** The length of the text the editor starts with. */
  initialLength: number;
}): Extension {
  const { kind, actions } = options;
  const shared: Extension[] = [
    actionKeys(kind, actions),
    editorTheme,
    history(),
    drawSelection(),
    placeholder(options.placeholder),
    variableTokens(),
    autocompletion({ override: [...options.completions], maxRenderedOptions: MAX_OPTIONS_SHOWN, icons: false }),
    EditorView.contentAttributes.of({ 'aria-label': options.label, 'data-testid': options.testId }),
    EditorView.domEventHandlers({
      paste(event) {
        const text = event.clipboardData?.getData('text/plain') ?? '';
        if (text && actions.paste(text)) {
          event.preventDefault();
          return true;
        }
        return false;
      },
    }),
    keymap.of([...defaultKeymap, ...historyKeymap]),
  ];
  if (kind === 'url') return [...shared, singleLine, EditorState.allowMultipleSelections.of(false)];
  return [
    ...shared,
    bodyJsonSupport(options.initialLength),
    syntaxHighlighting(highlight),
    caretBracketMatching(),
    codeFolding(),
    foldGutter(),
    search({ top: true }),
    highlightSelectionMatches(),
    EditorView.lineWrapping,
    keymap.of([{ key: 'Enter', run: insertNewlineAndIndent }, ...searchKeymap, ...foldKeymap]),
  ];
}
