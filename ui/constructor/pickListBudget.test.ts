import { describe, expect, it } from 'vitest';
import { nearDrawnEnd, rowsWithinBudget } from './pickListBudget';

const rows = [
  { name: 'a', inner: ['a1', 'a2'] },
  { name: 'b', inner: [] },
  { name: 'c', inner: ['c1', 'c2', 'c3'] },
];
const inner = (row: (typeof rows)[number]) => row.inner;
const shape = (budget: number) => {
  const list = rowsWithinBudget(rows, inner, budget);
  return { drawn: list.rows.map((r) => `${r.row.name}:${r.names.join(',')}`), more: list.more };
};

describe('rowsWithinBudget', () => {
  it.each([
    { budget: 0, drawn: [], more: true },
    { budget: 1, drawn: ['a:'], more: true },
    { budget: 2, drawn: ['a:a1'], more: true },
    { budget: 3, drawn: ['a:a1,a2'], more: true },
    { budget: 4, drawn: ['a:a1,a2', 'b:'], more: true },
    { budget: 6, drawn: ['a:a1,a2', 'b:', 'c:c1'], more: true },
    { budget: 8, drawn: ['a:a1,a2', 'b:', 'c:c1,c2,c3'], more: false },
    { budget: 1000, drawn: ['a:a1,a2', 'b:', 'c:c1,c2,c3'], more: false },
    { budget: -5, drawn: [], more: true },
    { budget: Number.NaN, drawn: [], more: true },
  ])('a budget of $budget names draws $drawn', ({ budget, drawn, more }) => {
    expect(shape(budget)).toEqual({ drawn, more });
  });

  it('cuts one huge group instead of drawing all of its members', () => {
    const members = Array.from({ length: 20000 }, (_, i) => `index-${i}`);
    const list = rowsWithinBudget([{ members }], (g) => g.members, 150);
    expect(list.rows[0].names).toHaveLength(149);
    expect(list.more).toBe(true);
  });

  it('says nothing is left out of an empty list', () => {
    expect(rowsWithinBudget([], inner, 0)).toEqual({ rows: [], more: false });
  });
});

describe('nearDrawnEnd', () => {
  it.each([
    { scrollTop: 0, scrollHeight: 2000, clientHeight: 200, near: false },
    { scrollTop: 1500, scrollHeight: 2000, clientHeight: 200, near: true },
    { scrollTop: 0, scrollHeight: 200, clientHeight: 200, near: true },
  ])('top $scrollTop of $scrollHeight in a $clientHeight box → $near', ({ near, ...box }) => {
    expect(nearDrawnEnd(box)).toBe(near);
  });
});
