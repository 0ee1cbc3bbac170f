import { describe, expect, it } from 'vitest';
import { CARD_METRICS, blocksFilling, cardBlocks, estimatedBlockHeight, estimatedCardHeight, treeLineCount } from './cardBlocks';

describe('cardBlocks', () => {
  it.each([
    [0, []],
    [5, [{ start: 0, end: 5 }]],
    [24, [{ start: 0, end: 24 }]],
    [50, [{ start: 0, end: 24 }, { start: 24, end: 48 }, { start: 48, end: 50 }]],
  ])('%i cards in blocks of 24', (count, expected) => {
    expect(cardBlocks(count, 24)).toEqual(expected);
  });
});

describe('treeLineCount', () => {
  it.each([
    ['a scalar', 5, 1],
    ['an empty object', {}, 1],
    ['an object of two leaves: open, two, close', { a: 1, b: 'x' }, 4],
    ['nested branches and an empty list', { a: { b: [1, 2] }, c: [] }, 2 + 2 + 2 + 2 + 1],
  ])('%s', (_name, value, lines) => {
    expect(treeLineCount(value)).toBe(lines);
  });

  it('stops counting at the cap', () => {
    expect(treeLineCount(Array.from({ length: 10000 }, (_, i) => i), 100)).toBe(100);
  });
});

describe('estimated heights', () => {
  it('counts a collapsed card as its header, an open one with its lines', () => {
    expect(estimatedCardHeight(100, true)).toBe(CARD_METRICS.header);
    expect(estimatedCardHeight(10, false) - estimatedCardHeight(0, false)).toBeCloseTo(10 * CARD_METRICS.line);
  });

  it('lays a block out in rows of the column count, each as high as its tallest card', () => {
    expect(estimatedBlockHeight([10, 30, 20, 5, 7], 2)).toBe(30 + 20 + 7 + 2 * CARD_METRICS.rowGap);
    expect(estimatedBlockHeight([10, 30], 1)).toBe(40 + CARD_METRICS.rowGap);
  });

  it('finds the first blocks that fill a height', () => {
    expect(blocksFilling([100, 100, 100], 150)).toBe(2);
    expect(blocksFilling([100, 100], 1000)).toBe(2);
    expect(blocksFilling([100], 0)).toBe(1);
    expect(blocksFilling([], 100)).toBe(0);
  });
});
