// The editor's look in the app's dark theme; every colour is a token of ui/styles/tokens.css.
import { EditorView } from '@codemirror/view';

export const editorTheme = EditorView.theme(
  {
    '&': {
      color: 'var(--vaq-text)',
      backgroundColor: 'var(--vaq-input-bg)',
      border: '1px solid var(--vaq-input-border)',
      borderRadius: 'var(--vaq-radius)',
    },
    '&.cm-focused': { outline: '2px solid var(--vaq-accent-edge)', outlineOffset: '0' },
    '.cm-content': { caretColor: 'var(--vaq-text)' },
    '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--vaq-text)' },
    '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection': {
      backgroundColor: 'var(--vaq-text-selection)',
    },
    '.cm-placeholder': { color: 'var(--vaq-placeholder)' },
    '.cm-gutters': { backgroundColor: 'var(--vaq-input-bg)', color: 'var(--vaq-placeholder)', border: 'none' },
    '.cm-foldPlaceholder': { backgroundColor: 'var(--vaq-surface-raised)', border: 'none', color: 'var(--vaq-muted)' },
    '.cm-tooltip': {
      backgroundColor: 'var(--vaq-surface-raised)',
      color: 'var(--vaq-text)',
      border: '1px solid var(--vaq-border)',
      borderRadius: 'var(--vaq-radius)',
      boxShadow: 'var(--vaq-menu-shadow)',
    },
    '.cm-tooltip-autocomplete > ul': { fontFamily: 'var(--vaq-font-mono)', maxHeight: '9.5em' },
    '.cm-tooltip-autocomplete > ul > li[aria-selected]': { backgroundColor: 'var(--vaq-accent)', color: 'var(--vaq-accent-text)' },
    '.cm-completionDetail': { color: 'var(--vaq-muted)', fontStyle: 'normal', marginLeft: '1em' },
    '.cm-tooltip-autocomplete > ul > li[aria-selected] .cm-completionDetail': { color: 'var(--vaq-accent-text)' },
    '.cm-completionMatchedText': { textDecoration: 'none', fontWeight: 'bold' },
    '.cm-panels': { backgroundColor: 'var(--vaq-surface)', color: 'var(--vaq-text)' },
    '.cm-panels.cm-panels-top': { borderBottom: '1px solid var(--vaq-border)' },
    '.cm-searchMatch': { backgroundColor: 'var(--vaq-accent-edge)' },
    '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: 'var(--vaq-bracket-bg)' },
    '.cm-selectionMatch': { backgroundColor: 'var(--vaq-row-tint)' },
    '.cm-panel.cm-search input, .cm-panel.cm-search button': { height: 'auto' },
  },
  { dark: true },
);
