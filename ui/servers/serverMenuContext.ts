// What the servers menu shares with everything inside it.
import type { InjectionKey, Ref } from 'vue';
import type { ServerEntry } from './serverEntry';

export interface ServerMenuEdit {
  editingId: Ref<string | null>;
  editingName: Ref<string>;
  startEdit(entry: ServerEntry, event?: Event): void;
  saveRename(entry: ServerEntry): Promise<void>;
  cancelEdit(): void;
  setEditInputRef(el: unknown): void;
  isEditing(id: string): boolean;
}

export interface DropTarget {
  parentGroupId: string | null;
  index: number;
}

export interface ServerMenuDrag {
  draggingId: Ref<string | null>;
  dropTarget: Ref<DropTarget | null>;
  setDragging(id: string | null): void;
  setDropTarget(parentGroupId: string | null, index: number): void;
  clear(): void;
}

export interface ServerMenuExpand {
  /** The innermost expanded group; the groups that hold it are expanded with it. */
  expandedGroupId: Ref<string | null>;
  isExpanded(id: string): boolean;
  /** Expands the group, or folds it (and what it holds) when it is expanded. */
  toggle(id: string): void;
  /** Folds the group and what it holds, when it is expanded. */
  collapse(id: string): void;
  close(): void;
}

/** What a nested group's flyout asks of the flyout it sits in. */
export interface FlyoutHold {
  /** The pointer is on the nested group or its flyout: stay open until `release`. */
  hold(): void;
  release(): void;
  /** Open now (a drag passes over a nested group), without holding. */
  reveal(): void;
}

export const serverMenuEditKey: InjectionKey<ServerMenuEdit> = Symbol('serverMenuEdit');
export interface ServerMenuClose {
  close(): void;
  /**
   * Closes the menu once the task has ended, unless the menu was closed in the meantime: a
   * reopened menu belongs to the user's next action and stays open.
   */
  closeAfter(task: Promise<unknown>): Promise<void>;
}

export const serverMenuCloseKey: InjectionKey<ServerMenuClose> = Symbol('serverMenuClose');
export const serverMenuDragKey: InjectionKey<ServerMenuDrag> = Symbol('serverMenuDrag');
export const serverMenuExpandKey: InjectionKey<ServerMenuExpand> = Symbol('serverMenuExpand');
export const flyoutHoldKey: InjectionKey<FlyoutHold | null> = Symbol('serverMenuFlyoutHold');

/** Marks elements that belong to the open menu although they are placed elsewhere in the document. */
export const MENU_LAYER_ATTRIBUTE = 'data-server-menu-layer';

/** Marks one list of the menu for the keyboard: the top level, a group's flyout or its inline content. */
export const MENU_LIST_ATTRIBUTE = 'data-menu-list';
/** On a group's list: the group's id. */
export const MENU_LIST_GROUP_ATTRIBUTE = 'data-menu-group-id';
/** On the item of a saved entry: the entry's id (add buttons have none). */
export const MENU_ENTRY_ATTRIBUTE = 'data-menu-entry-id';
/** A box of plain controls (a rename field with its buttons, an add form) that Tab moves through. */
export const MENU_FORM_ATTRIBUTE = 'data-menu-form';

/** What the keyboard asks of a group: open or close its list, and put the focus back on its item. */
export interface GroupKeyHandle {
  open(): void;
  close(): void;
  /** The group's list element once it is shown. */
  list(): HTMLElement | null;
  focusItem(): void;
}

export interface ServerMenuKeys {
  /** Key presses inside one of the menu's lists. */
  onKeydown(event: KeyboardEvent): void;
  /** Returns the call that removes the registration. */
  registerGroup(id: string, handle: GroupKeyHandle): () => void;
}

export const serverMenuKeysKey: InjectionKey<ServerMenuKeys> = Symbol('serverMenuKeys');

export function injectOrFail<T>(value: T | undefined, name: string): T {
  if (value === undefined) throw new Error(`${name} is only available inside the servers menu`);
  return value;
}
