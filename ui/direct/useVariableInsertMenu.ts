// The insert menu of the path and body fields: where it was opened, what it inserts, and its
// closing on a press outside it. The recorded selection holds only for the text it was taken
// from: typing into the field closes the menu, and a token is never spliced into a text that
// changed meanwhile.
import { computed, nextTick, onBeforeUnmount, onMounted, ref } from 'vue';
import { translate } from '../i18n/translate';
import { useConfirmDialogStore } from '../shell/useConfirmDialogStore';
import { isTokenName } from './directRequest';

export type InsertField = 'url' | 'body';

export interface InsertTarget {
  x: number;
  y: number;
  field: InsertField;
  start: number;
  end: number;
  /** The field's text when the selection was taken. */
  text: string;
  element: HTMLInputElement | HTMLTextAreaElement;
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

  function open(event: MouseEvent, field: InsertField, element: HTMLInputElement | HTMLTextAreaElement | null) {
    if (!element) return;
    event.preventDefault();
    insertTarget.value?.element.removeEventListener('input', onFieldInput);
    const length = element.value.length;
    insertTarget.value = {
      x: event.clientX,
      y: event.clientY,
      field,
      start: element.selectionStart ?? length,
      end: element.selectionEnd ?? length,
      text: element.value,
      element,
    };
    element.addEventListener('input', onFieldInput);
  }

  function onContextMenu(event: MouseEvent, field: InsertField, element: HTMLInputElement | HTMLTextAreaElement | null) {
    open(event, field, element);
  }

  function onClick(event: MouseEvent, field: InsertField, element: HTMLInputElement | HTMLTextAreaElement | null) {
    if (event.ctrlKey || event.metaKey) open(event, field, element);
  }

  function close() {
    insertTarget.value?.element.removeEventListener('input', onFieldInput);
    insertTarget.value = null;
  }

  async function choose(name: string) {
    const target = insertTarget.value;
    const trimmed = name.trim();
    if (!target || !isTokenName(trimmed)) return;
    if (target.element.value !== target.text) return close();
    insertToken(target.field, trimmed, target.start, target.end);
    close();
    await nextTick();
    const caret = target.start + trimmed.length + 2;
    target.element.focus();
    target.element.setSelectionRange(caret, caret);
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
