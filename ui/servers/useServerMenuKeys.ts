import { nextTick } from 'vue';
import { menuKeyAction } from './serverMenuKeys';
import type { ServerEntry } from './serverEntry';
import {
  MENU_ENTRY_ATTRIBUTE,
  MENU_FORM_ATTRIBUTE,
  MENU_LIST_ATTRIBUTE,
  MENU_LIST_GROUP_ATTRIBUTE,
  type GroupKeyHandle,
  type ServerMenuKeys,
} from './serverMenuContext';

const LIST_SELECTOR = `[${MENU_LIST_ATTRIBUTE}]`;

/** The items of one list, in order, without those of the lists inside it. */
export function itemsOf(list: Element): HTMLElement[] {
  return Array.from(list.querySelectorAll<HTMLElement>('[role="menuitem"]')).filter((item) => item.closest(LIST_SELECTOR) === list);
}

/** Roving tabindex: the focused item is the one tab stop of its list. */
export function focusMenuItem(item: HTMLElement | null | undefined): void {
  if (!item) return;
  const list = item.closest(LIST_SELECTOR);
  if (list) for (const other of itemsOf(list)) other.tabIndex = other === item ? 0 : -1;
  item.focus();
}

/** Focuses the first saved entry of a list, or its first item when it holds no entry. */
export function focusFirstEntry(list: Element | null | undefined): void {
  if (!list) return;
  const items = itemsOf(list);
  focusMenuItem(items.find((item) => item.hasAttribute(MENU_ENTRY_ATTRIBUTE)) ?? items[0]);
}

export function focusLastItem(list: Element | null | undefined): void {
  if (!list) return;
  focusMenuItem(itemsOf(list).at(-1));
}

function tabbablesIn(box: Element): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>('input, button, a[href], [tabindex]')).filter(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled,
  );
}

/** Whether Tab (or Shift+Tab) from this control stays inside its rename field or add form. */
function tabStaysInForm(target: Element, backwards: boolean): boolean {
  const box = target.closest(`[${MENU_FORM_ATTRIBUTE}]`);
  if (!box) return false;
  const controls = tabbablesIn(box);
  const at = controls.indexOf(target as HTMLElement);
  if (at < 0) return false;
  return backwards ? at > 0 : at < controls.length - 1;
}

/** The focused element went away with the part of the menu it was in. */
export function focusIsLost(): boolean {
  return document.activeElement === null || document.activeElement === document.body;
}

export interface MenuKeysOptions {
  entryById(id: string): ServerEntry | undefined;
  startEdit(entry: ServerEntry): void;
  remove(entry: ServerEntry): Promise<unknown>;
  /** Tab: the focus goes back to the menu's button and the menu closes; the Tab then moves on from there. */
  leave(): void;
  /** The list that takes the focus when the one it was in is gone. */
  topList(): HTMLElement | null;
}

/** The keyboard operation of the servers menu, shared by the menu and every group's flyout. */
export function useServerMenuKeys(options: MenuKeysOptions): ServerMenuKeys {
  const groups = new Map<string, GroupKeyHandle>();

  function registerGroup(id: string, handle: GroupKeyHandle) {
    groups.set(id, handle);
    return () => {
      if (groups.get(id) === handle) groups.delete(id);
    };
  }

  function openGroup(id: string) {
    const group = groups.get(id);
    if (!group) return;
    group.open();
    void nextTick(() => focusFirstEntry(group.list()));
  }

  function closeList(list: Element) {
    const id = list.getAttribute(MENU_LIST_GROUP_ATTRIBUTE);
    const group = id === null ? undefined : groups.get(id);
    if (!group) return;
    group.close();
    group.focusItem();
  }

  async function remove(entry: ServerEntry, list: Element) {
    await options.remove(entry);
    await nextTick();
    if (!focusIsLost()) return;
    const again = document.querySelector<HTMLElement>(`[${MENU_ENTRY_ATTRIBUTE}="${CSS.escape(entry.id)}"]`);
    if (again) focusMenuItem(again);
    else focusFirstEntry(list.isConnected ? list : options.topList());
  }

  function onKeydown(event: KeyboardEvent) {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    const target = event.target;
    if (!(target instanceof HTMLElement)) return;
    const list = target.closest(LIST_SELECTOR);
    if (!list) return;
    const item = target.getAttribute('role') === 'menuitem' ? target : null;
    if (!item) {
      // A rename field, an add form or an action button: its own keys, except Tab out of it.
      if (event.key === 'Tab' && !tabStaysInForm(target, event.shiftKey)) options.leave();
      return;
    }
    const items = itemsOf(list);
    const entryId = item.getAttribute(MENU_ENTRY_ATTRIBUTE);
    const action = menuKeyAction(event.key, {
      index: items.indexOf(item),
      count: items.length,
      isGroup: item.getAttribute('aria-haspopup') === 'menu',
      isEntry: entryId !== null,
      nested: list.hasAttribute(MENU_LIST_GROUP_ATTRIBUTE),
    });
    if (!action) return;
    if (action.kind === 'leave') {
      options.leave();
      return;
    }
    event.preventDefault();
    const entry = entryId === null ? undefined : options.entryById(entryId);
    switch (action.kind) {
      case 'focus':
        focusMenuItem(items[action.index]);
        break;
      case 'openGroup':
        if (entryId !== null) openGroup(entryId);
        break;
      case 'closeList':
        // Only this list closes, not the whole menu.
        event.stopPropagation();
        closeList(list);
        break;
      case 'activate':
        item.click();
        break;
      case 'rename':
        if (entry) options.startEdit(entry);
        break;
      case 'remove':
        if (entry) void remove(entry, list);
        break;
    }
  }

  return { onKeydown, registerGroup };
}
