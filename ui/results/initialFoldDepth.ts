// A very large tree is laid out by the engine in time and memory that grow with every item shown
// (a 10 MB search reply took over a minute and several gigabytes, and could end the page's
// process). Such a tree therefore starts with its branches folded at the deepest level that keeps
// the shown items within a budget; smaller trees start fully open.

/** Items a tree shows at most when it first appears; deeper branches of a larger tree start folded. */
export const SHOWN_ITEMS_BUDGET = 20000;

type Container = Record<string, unknown> | unknown[];

function isContainer(value: unknown): value is Container {
  return typeof value === 'object' && value !== null;
}

/**
 * The depth (1 for the root's children) whose non-empty branches start folded, or 0 when nothing
 * starts folded: the whole tree fits the budget, or the root's children alone exceed it (the root
 * cannot be folded). With a path filter the shown items are the kept paths, counted by depth.
 * Only the levels above the returned depth are walked.
 */
export function initialFoldDepth(root: unknown, filter: ReadonlySet<string> | null, budget = SHOWN_ITEMS_BUDGET): number {
  if (!isContainer(root)) return 0;
  return filter ? depthWithinBudget(countsByDepth(filter), budget) : depthOfValue(root, budget);
}

function depthOfValue(root: Container, budget: number): number {
  let level: Container[] = [root];
  let shown = 0;
  for (let depth = 0; level.length > 0; depth++) {
    // Items one level down, counted before any of them is visited.
    let count = 0;
    for (const container of level) count += Array.isArray(container) ? container.length : Object.keys(container).length;
    if (shown + count > budget) return depth;
    shown += count;
    const next: Container[] = [];
    for (const container of level) {
      for (const child of Array.isArray(container) ? container : Object.values(container)) {
        if (isContainer(child)) next.push(child);
      }
    }
    level = next;
  }
  return 0;
}

/** Kept paths per depth: "a" is at depth 1, "a.b" at depth 2. */
function countsByDepth(paths: ReadonlySet<string>): number[] {
  const counts: number[] = [];
  for (const path of paths) {
    let depth = 1;
    for (let dot = path.indexOf('.'); dot !== -1; dot = path.indexOf('.', dot + 1)) depth++;
    counts[depth] = (counts[depth] ?? 0) + 1;
  }
  return counts;
}

function depthWithinBudget(counts: number[], budget: number): number {
  let shown = 0;
  for (let depth = 1; depth < counts.length; depth++) {
    shown += counts[depth] ?? 0;
    if (shown > budget) return depth - 1;
  }
  return 0;
}
