import { describe, expect, it } from 'vitest';
import { WINDOW_MIN_ROWS, rowWindow, widestTexts } from './rowWindow';

const base = { count: 1000, rowHeight: 20, offset: 0, viewHeight: 200, overscan: 5 };

describe('rowWindow', () => {
  it.each([
    ['top of the list', {}, { start: 0, end: 16, before: 0, after: 984 * 20 }],
    ['scrolled into the middle', { offset: 5000 }, { start: 245, end: 266, before: 245 * 20, after: 734 * 20 }],
    ['a partly scrolled row stays drawn', { offset: 5019 }, { start: 245, end: 266 }],
    ['the list still below the view top', { offset: -300 }, { start: 0, end: 16 }],
    ['scrolled to the end', { offset: 1000 * 20 - 200 }, { start: 984, end: 1000, after: 0 }],
    ['scrolled past the end (the box grew)', { offset: 10 ** 7 }, { start: 984, end: 1000, after: 0 }],
    ['a short list is drawn whole', { count: WINDOW_MIN_ROWS, offset: 3000 }, { start: 0, end: WINDOW_MIN_ROWS, before: 0, after: 0 }],
    ['an unknown row height draws everything', { rowHeight: 0 }, { start: 0, end: 1000 }],
    ['a broken offset draws everything', { offset: NaN }, { start: 0, end: 1000 }],
  ])('%s', (_name, change, expected) => {
    expect(rowWindow({ ...base, ...change })).toMatchObject(expected);
  });

  it('stands in for every row it does not draw', () => {
    for (const offset of [0, 777, 12345, 19800]) {
      const w = rowWindow({ ...base, offset });
      expect(w.before + (w.end - w.start) * 20 + w.after).toBe(1000 * 20);
      // The rows in the view are among the drawn ones.
      expect(w.start * 20).toBeLessThanOrEqual(offset);
      expect(w.end * 20).toBeGreaterThanOrEqual(Math.min(offset + 200, 1000 * 20));
    }
  });
});

describe('widestTexts', () => {
  it('keeps the longest text of each column, the first of equal ones, "" for missing cells', () => {
    expect(widestTexts([['a', 'bb'], ['ccc', 'd'], ['eee']], 3, (row, column) => row[column])).toEqual(['ccc', 'bb', '']);
  });
});
