// How much of a long pick list is drawn: its first names, then more as the list is scrolled
// towards its end. A cluster may hold tens of thousands of indexes (and one alias group may
// hold all of them); drawing each as a link would stall the page for the whole list.

/** Names drawn when the list opens or its filter changes. */
export const PICK_LIST_FIRST_NAMES = 150;
/** Names added each time the list is scrolled near its drawn end. */
export const PICK_LIST_MORE_NAMES = 300;

export interface BudgetedRow<T> {
  row: T;
  /** The row's inner names that fit, in their order. */
  names: readonly string[];
}

export interface BudgetedList<T> {
  rows: BudgetedRow<T>[];
  /** Some rows or inner names were left out. */
  more: boolean;
}

/**
 * The leading rows whose own name and inner names fit in `budget` names, the last of them with
 * as many inner names as are left. A row's own name always counts one.
 */
export function rowsWithinBudget<T>(rows: readonly T[], innerNames: (row: T) => readonly string[], budget: number): BudgetedList<T> {
  const kept: BudgetedRow<T>[] = [];
  let left = Number.isFinite(budget) ? Math.max(0, Math.floor(budget)) : 0;
  for (const row of rows) {
    if (left <= 0) return { rows: kept, more: true };
    const names = innerNames(row);
    left -= 1;
    if (names.length > left) {
      kept.push({ row, names: names.slice(0, left) });
      return { rows: kept, more: true };
    }
    left -= names.length;
    kept.push({ row, names });
  }
  return { rows: kept, more: false };
}

/** The scroll box is within two of its heights of the drawn end. */
export function nearDrawnEnd(box: { scrollTop: number; scrollHeight: number; clientHeight: number }): boolean {
  return box.scrollHeight - box.scrollTop - box.clientHeight < 2 * box.clientHeight;
}
