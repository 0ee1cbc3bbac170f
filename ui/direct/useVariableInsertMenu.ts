// The insert menu of the path and body fields: where it was opened, what it inserts, and its
// closing on a press outside it. The recorded selection holds only for the text it was taken
// from: typing into the field closes the menu, and a token is never spliced into a text that
// changed meanwhile.
import { computed, nextTick, onBeforeUnmount, onMounted, ref } from 'vue';
import { translate } from '../i18n/translate';
import { useConfirmDialogStore } from '../shell/useConfirmDialogStore';
import { isTokenName } from './directRequest';
import type { EditorField } from '../editor/editorField';

export type InsertField = 'url' | 'body';

export interface InsertTarget {
  x: number;
  y: number;
  field: InsertField;
  start: number;
  end: number;
  /** The field's text when the selection was taken. */
  text: string;
  editor: EditorField;
}

export const INSERT_MENU_SELECTOR = '.direct-insert-menu';

export function useVariableInsertMenu(insertToken: (field: InsertField, name: string, start: number, end: number) => void) {
  const dialog = useConfirmDialogStore();
  const insertTarget = ref<InsertTarget | null>(null);
  /** An insertion is under way (the menu, its name prompt or its alert): the fields keep their text. */
  const pending = computed(() => insertTarget.value !== null);
  let asking = false;

  function onFieldInput() {
    if (!asking) close();
  }

  function open(event: MouseEvent, which: InsertField, editor: EditorField | null) {
    if (!editor) return;
    event.preventDefault();
    insertTarget.value?.editor.element.removeEventListener('input', onFieldInput);
    const { start, end } = editor.selection();
    insertTarget.value = { x: event.clientX, y: event.clientY, field: which, start, end, text: editor.text(), editor };
    editor.element.addEventListener('input', onFieldInput);
  }

  function onContextMenu(event: MouseEvent, which: InsertField, editor: EditorField | null) {
    open(event, which, editor);
  }

  function onClick(event: MouseEvent, which: InsertField, editor: EditorField | null) {
    if (event.ctrlKey || event.metaKey) open(event, which, editor);
  }

  function close() {
    insertTarget.value?.editor.element.removeEventListener('input', onFieldInput);
    insertTarget.value = null;
  }

  async function choose(name: string) {
    const target = insertTarget.value;
    const trimmed = name.trim();
    if (!target || !isTokenName(trimmed)) return;
    if (target.editor.text() !== target.text) return close();
    insertToken(target.field, trimmed, target.start, target.end);
    close();
    await nextTick();
    target.editor.focusAt(target.start + trimmed.length + 2);
  }

  async function newVariable() {
    if (!insertTarget.value) return;
    asking = true;
    try {
      const title = translate('common.confirmTitle');
      const answer = await dialog.prompt(translate('direct.newVariableNamePrompt'), title);
      if (answer === null || answer.trim() === '') return close();
      if (!isTokenName(answer)) {
        await dialog.alert(translate('direct.newVariableNameInvalid'), title);
        return;
      }
      await choose(answer);
    } finally {
      asking = false;
    }
  }

  function onDocumentPress(event: MouseEvent) {
    if (!insertTarget.value || asking) return;
    if (event.target instanceof Element && event.target.closest(INSERT_MENU_SELECTOR)) return;
    close();
  }

  onMounted(() => document.addEventListener('mousedown', onDocumentPress, true));
  onBeforeUnmount(() => {
    document.removeEventListener('mousedown', onDocumentPress, true);
    close();
  });

  return { insertTarget, pending, onContextMenu, onClick, choose, newVariable, close };
}
