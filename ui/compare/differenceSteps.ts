// The order in which "next difference" visits the differing paths, and the stepping itself.

/** What the order is read from: the compared paths in A's order and where B's additions go. */
export interface DifferenceLayout {
  rows: ReadonlyArray<{ path: string; hasA: boolean; hasB: boolean; equal: boolean }>;
  /** Each path only B has, in B's order, with the nearest path before it that A has too. */
  onlyBAfter: ReadonlyMap<string, string | null>;
}

/**
 * Every differing path once, in reading order: A's document order, with each path that only B
 * has placed right after the path it follows in B. B's additions that come before every shared
 * path go just before the first shared path in A (after everything when nothing is shared).
 */
export function orderDifferences(diff: DifferenceLayout): string[] {
  const following = new Map<string | null, string[]>();
  for (const [path, after] of diff.onlyBAfter) {
    const list = following.get(after);
    if (list) list.push(path);
    else following.set(after, [path]);
  }
  const order: string[] = [];
  const append = (paths: string[] | undefined) => {
    if (paths) for (const path of paths) order.push(path);
  };
  let leadingPlaced = false;
  for (const row of diff.rows) {
    if (!row.hasA) continue;
    if (row.hasB && !leadingPlaced) {
      append(following.get(null));
      leadingPlaced = true;
    }
    if (!row.equal) order.push(row.path);
    append(following.get(row.path));
  }
  if (!leadingPlaced) append(following.get(null));
  return order;
}

/** The paths of `order` that are shown: all of them, or those in `visible`. */
export function shownDifferences(order: readonly string[], visible: ReadonlySet<string> | null): readonly string[] {
  return visible === null ? order : order.filter((path) => visible.has(path));
}

/**
 * The position after one step through `count` differences from `current` (null: none chosen
 * yet). The first step forward goes to the first, the first step back to the last; stepping
 * past either end wraps around. Null when there is nothing to step through.
 */
export function stepDifference(count: number, current: number | null, direction: 1 | -1): number | null {
  if (!Number.isInteger(count) || count <= 0) return null;
  if (current === null || !Number.isInteger(current) || current < 0 || current >= count) {
    return direction === 1 ? 0 : count - 1;
  }
  return (current + direction + count) % count;
}
