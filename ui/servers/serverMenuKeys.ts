// What a key press does on an entry of the servers menu (the menu-button pattern: arrows move
// between the entries of one list, Right or Enter opens a group, Left or Escape goes back).

export interface FocusedMenuItem {
  /** Position among the items of its list (the add buttons first, then the entries). */
  index: number;
  count: number;
  /** The item opens a group's list. */
  isGroup: boolean;
  /** The item is a saved entry (it can be renamed and deleted), not an add button. */
  isEntry: boolean;
  /** The list is a group's list, not the menu's top level. */
  nested: boolean;
}

export type MenuKeyAction =
  | { kind: 'focus'; index: number }
  | { kind: 'openGroup' }
  | { kind: 'closeList' }
  | { kind: 'activate' }
  | { kind: 'rename' }
  | { kind: 'remove' }
  | { kind: 'leave' };

export function menuKeyAction(key: string, item: FocusedMenuItem): MenuKeyAction | null {
  const { index, count } = item;
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return { kind: 'focus', index: (index + 1) % count };
    case 'ArrowUp':
      return { kind: 'focus', index: (index - 1 + count) % count };
    case 'Home':
      return { kind: 'focus', index: 0 };
    case 'End':
      return { kind: 'focus', index: count - 1 };
    case 'ArrowRight':
      return item.isGroup ? { kind: 'openGroup' } : null;
    case 'Enter':
    case ' ':
      return item.isGroup ? { kind: 'openGroup' } : { kind: 'activate' };
    case 'ArrowLeft':
    case 'Escape':
      // At the top level Escape closes the whole menu, which the menu itself does.
      return item.nested ? { kind: 'closeList' } : null;
    case 'Tab':
      return { kind: 'leave' };
    case 'F2':
      return item.isEntry ? { kind: 'rename' } : null;
    case 'Delete':
      return item.isEntry ? { kind: 'remove' } : null;
    default:
      return null;
  }
}
