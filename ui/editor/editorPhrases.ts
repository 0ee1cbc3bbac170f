// The editor library's own texts (find and replace, folding, the completion list), taken from the
// message catalogs of the current language.
import type { MessageKey } from '../i18n/messageKeys';

export const EDITOR_PHRASE_KEYS: Record<string, MessageKey> = {
  Find: 'editor.find',
  Replace: 'editor.replace',
  next: 'editor.next',
  previous: 'editor.previous',
  all: 'editor.all',
  'match case': 'editor.matchCase',
  'by word': 'editor.byWord',
  regexp: 'editor.regexp',
  replace: 'editor.replaceOne',
  'replace all': 'editor.replaceAll',
  close: 'editor.close',
  'current match': 'editor.currentMatch',
  'on line': 'editor.onLine',
  'replaced $ matches': 'editor.replacedMatches',
  'replaced match on line $': 'editor.replacedMatchOnLine',
  'Go to line': 'editor.goToLine',
  go: 'editor.go',
  'folded code': 'editor.foldedCode',
  unfold: 'editor.unfold',
  to: 'editor.foldedTo',
  'Fold line': 'editor.foldLine',
  'Unfold line': 'editor.unfoldLine',
  'Folded lines': 'editor.foldedLines',
  'Unfolded lines': 'editor.unfoldedLines',
  Completions: 'editor.completions',
};

export function editorPhrases(translate: (key: MessageKey) => string): Record<string, string> {
  const phrases: Record<string, string> = {};
  for (const [phrase, key] of Object.entries(EDITOR_PHRASE_KEYS)) phrases[phrase] = translate(key);
  return phrases;
}
