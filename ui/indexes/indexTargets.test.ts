import { describe, expect, it } from 'vitest';
import { actionRequests } from './indexActions';
import { MAX_NAMES_PATH_LENGTH, expandTargets, groupNamesForPaths, hasUnsafeName, isPatternTarget } from './indexTargets';

const known = ['logs-1', 'logs-2', 'metrics', '.kibana'];

describe('expandTargets', () => {
  it.each([
    ['_all', known],
    ['*', known],
    ['logs-*', ['logs-1', 'logs-2']],
    ['metrics,logs-1', ['logs-1', 'metrics']],
    ['logs-1, logs-1', ['logs-1']],
    ['missing', []],
    ['log?-2', ['logs-2']],
    ['', []],
  ])('%j stands for %j', (target, expected) => {
    expect(expandTargets(target, known)).toEqual(expected);
  });
});

describe('isPatternTarget and hasUnsafeName', () => {
  it.each([
    ['logs-1', false, false],
    ['.kibana', false, false],
    ['_all', true, true],
    ['*', true, true],
    ['logs-?', true, true],
    ['a,b', true, true],
    ['-logs', true, true],
    ['', true, true],
    ['_internal', false, true],
  ])('%j: pattern %s, unsafe %s', (name, pattern, unsafe) => {
    expect(isPatternTarget(name)).toBe(pattern);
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
