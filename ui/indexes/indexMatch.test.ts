import { describe, expect, it } from 'vitest';
import { indexMatcher, wildcardMatches } from './indexMatch';

describe('wildcardMatches', () => {
  it.each([
    ['logs-*', 'logs-2024', true],
    ['logs-*', 'old-logs-2024', false],
    ['*-2024', 'logs-2024', true],
    ['l?gs', 'logs', true],
    ['l?gs', 'lgs', false],
    ['*', '', true],
    ['', '', true],
    ['', 'a', false],
    ['a*b*c', 'axxbyyc', true],
    ['a*b*c', 'axxbyy', false],
    ['a**', 'a', true],
    // A dot, a plus or a bracket is only itself: the pattern is no regular expression.
    ['a.b', 'axb', false],
    ['a+b', 'a+b', true],
    ['[ab]', 'a', false],
  ])('%s against %s is %s', (pattern, name, expected) => {
    expect(wildcardMatches(pattern, name)).toBe(expected);
  });

  it('stays fast on a pattern made to backtrack', () => {
    const name = 'a'.repeat(5000);
    const pattern = `${'*a'.repeat(200)}b`;
    const started = performance.now();
    expect(wildcardMatches(pattern, name)).toBe(false);
    expect(performance.now() - started).toBeLessThan(2000);
  });
});

describe('indexMatcher', () => {
  const names = ['logs-2024.01', 'Logs-old', 'metrics', '.kibana_1'];
  it.each([
    ['', names],
    ['   ', names],
    ['logs', ['logs-2024.01', 'Logs-old']],
    ['LOGS-*', ['logs-2024.01', 'Logs-old']],
    ['*old', ['Logs-old']],
    ['.', ['logs-2024.01', '.kibana_1']],
    ['.k*', ['.kibana_1']],
    ['ric', ['metrics']],
    ['ric*', []],
  ])('%j keeps %j', (filter, expected) => {
    expect(names.filter(indexMatcher(filter))).toEqual(expected);
  });
});
