import { describe, expect, it } from 'vitest';
import { hitsTotalOf, readSearchReply } from './searchReply';

describe('readSearchReply', () => {
  const hit = { _id: '1' };
  it.each([
    ['a search reply', { took: 7, hits: { total: { value: 12, relation: 'gte' }, hits: [hit] } },
      { hits: [hit], total: 12, took: 7, error: undefined }],
    ['an old total as a number', { hits: { total: 3, hits: [] } }, { hits: [], total: 3, took: undefined, error: undefined }],
    ['hits that are not a list', { hits: { hits: { 0: hit } } }, { hits: undefined, total: undefined, took: undefined, error: undefined }],
    ['a reply without hits', { acknowledged: true }, { hits: undefined, total: undefined, took: undefined, error: undefined }],
    ['a cluster error', { error: { type: 'x' }, status: 400 }, { hits: undefined, total: undefined, took: undefined, error: { type: 'x' } }],
    ['a list', [hit], { hits: undefined, total: undefined, took: undefined, error: undefined }],
    ['null', null, { hits: undefined, total: undefined, took: undefined, error: undefined }],
    ['a took that is not a number', { took: '5' }, { hits: undefined, total: undefined, took: undefined, error: undefined }],
  ])('%s', (_n, reply, expected) => {
    expect(readSearchReply(reply)).toEqual(expected);
  });

  it.each([
    [5, 5],
    [{ value: '8' }, 8],
    [{ value: 'many' }, 0],
    [{}, 0],
    ['5', 0],
    [null, 0],
  ])('hitsTotalOf(%j) is %j', (value, expected) => {
    expect(hitsTotalOf(value)).toBe(expected);
  });
});
