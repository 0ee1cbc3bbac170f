// The hit cards go into blocks of a fixed number of cards. Only blocks that have come near the
// view are drawn; the others are empty boxes of their estimated height, so that thousands of cards
// cost nothing until they are scrolled to.

/** Cards per block: a multiple of every column count, so a row of cards never spans two blocks. */
export const CARD_BLOCK_SIZE = 6;

/** Blocks after the drawn ones that have a stand-in of their own; the ones beyond share one. */
export const OWN_STAND_INS = 24;

/** How far beyond the view a block is drawn before it is scrolled to. */
export const CARD_NEAR_MARGIN_PX = 1500;

/** Pixel sizes of a card, from the card styles. */
export const CARD_METRICS = {
  header: 24,
  actions: 30,
  /** The body's padding and border. */
  bodyFrame: 18,
  /** 13-pixel text at line height 1.45. */
  line: 18.85,
  rowGap: 12,
};

export interface CardBlock {
  start: number;
  /** One past the last card. */
  end: number;
}

export function cardBlocks(count: number, size = CARD_BLOCK_SIZE): CardBlock[] {
  const blocks: CardBlock[] = [];
  for (let start = 0; start < count; start += size) blocks.push({ start, end: Math.min(count, start + size) });
  return blocks;
}

/**
 * Lines of the fully open tree of `value`: a leaf or empty container is one line, a non-empty one
 * its opening line, its children and its closing line. Counting stops at `cap`.
 */
export function treeLineCount(value: unknown, cap = 40000): number {
  let lines = 0;
  const pending: unknown[] = [value];
  while (pending.length > 0 && lines < cap) {
    const next = pending.pop();
    if (typeof next === 'object' && next !== null) {
      const children = Array.isArray(next) ? next : Object.values(next);
      if (children.length > 0) {
        lines += 2;
        for (const child of children) pending.push(child);
        continue;
      }
    }
    lines += 1;
  }
  return Math.min(lines, cap);
}

/** Estimated height of one card: its header, and while open its buttons and tree. */
export function estimatedCardHeight(lines: number, collapsed: boolean): number {
  if (collapsed) return CARD_METRICS.header;
  return CARD_METRICS.header + CARD_METRICS.actions + CARD_METRICS.bodyFrame + lines * CARD_METRICS.line;
}

/** Height of a block laid out in `columns` columns: the tallest card of each row, and the gaps. */
export function estimatedBlockHeight(cardHeights: readonly number[], columns: number): number {
  const perRow = Math.max(1, Math.floor(columns));
  let height = 0;
  let rows = 0;
  for (let at = 0; at < cardHeights.length; at += perRow) {
    height += Math.max(...cardHeights.slice(at, at + perRow));
    rows++;
  }
  return height + Math.max(0, rows - 1) * CARD_METRICS.rowGap;
}

/** The blocks, from the first, whose estimated heights fill `height` (at least one when there are cards). */
export function blocksFilling(heights: readonly number[], height: number): number {
  let sum = 0;
  for (let i = 0; i < heights.length; i++) {
    sum += heights[i];
    if (sum >= height) return i + 1;
  }
  return heights.length;
}
