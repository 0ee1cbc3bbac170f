import { describe, expect, it } from 'vitest';
import { actionRequests } from './indexActions';
import { MAX_NAMES_PATH_LENGTH, groupNamesForPaths, hasUnsafeName } from './indexTargets';

describe('hasUnsafeName', () => {
  it.each([
    ['logs-1', false],
    ['.kibana', false],
    ['_all', true],
    ['*', true],
    ['logs-?', true],
    ['a,b', true],
    ['-logs', true],
    ['', true],
    ['_internal', true],
    ['..', true],
  ])('%j: %s', (name, unsafe) => {
    expect(hasUnsafeName(name)).toBe(unsafe);
  });
});

describe('groupNamesForPaths', () => {
  it('keeps each joined group within the limit and every name once, in order', () => {
    const names = Array.from({ length: 3000 }, (_, i) => `index-with-a-long-name-${i}`);
    const groups = groupNamesForPaths(names);
    expect(groups.length).toBeGreaterThan(1);
    for (const group of groups) expect(group.join(',').length).toBeLessThanOrEqual(MAX_NAMES_PATH_LENGTH);
    expect(groups.flat()).toEqual(names);
  });

  it('counts encoded lengths and gives an over-long name a group of its own', () => {
    // "c d" is "c%20d" in the path: five characters, not three.
    expect(groupNamesForPaths(['ab', 'c d', 'e'], 7)).toEqual([['ab'], ['c d', 'e']]);
    expect(groupNamesForPaths(['a', 'x'.repeat(20), 'b'], 5)).toEqual([['a'], ['x'.repeat(20)], ['b']]);
    expect(groupNamesForPaths([], 5)).toEqual([]);
  });
});

describe('actionRequests', () => {
  it.each([
    ['close', { method: 'POST', path: 'a,b%23/_close' }],
    ['clear-cache', { method: 'POST', path: 'a,b%23/_cache/clear' }],
    ['delete', { method: 'DELETE', path: 'a,b%23' }],
  ] as const)('%s', (action, expected) => {
    expect(actionRequests(action, ['a', 'b#'])).toEqual([expected]);
  });

  it.each([[['*']], [['_all']], [['a', 'logs-*']], [[]], [['']]])('sends nothing for %j', (names) => {
    expect(actionRequests('delete', names)).toBeNull();
  });

  it('splits many names over several bounded paths', () => {
    const names = Array.from({ length: 2000 }, (_, i) => `name-${i}`);
    const planned = actionRequests('delete', names)!;
    expect(planned.length).toBeGreaterThan(1);
    for (const request of planned) expect(request.path.length).toBeLessThanOrEqual(MAX_NAMES_PATH_LENGTH);
    expect(planned.flatMap((request) => request.path.split(','))).toEqual(names);
  });
});
