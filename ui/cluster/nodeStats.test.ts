import { describe, expect, it } from 'vitest';
import { appendSamples, collectStatFieldPaths, filterStatFieldHints, numericStatValue, seriesKey, statValueAt } from './nodeStats';
import type { StatParam } from './paramTemplates';

const answer = {
  nodes: {
    n1: {
      name: 'zt-1',
      os: { cpu: { percent: 12, load: [1, 2] }, mem: { used_percent: '40.5 %' } },
      fs: { total: { available_in_bytes: 10 } },
      flag: { on: true },
    },
    n2: { os: { cpu: { percent: 'n/a' } } },
  },
};

describe('statValueAt and numericStatValue', () => {
  it.each([
    ['os.cpu.percent', 'n1', 12, 12],
    ['os..cpu.percent.', 'n1', 12, 12],
    ['os.cpu', 'n1', '-', null],
    ['os.cpu.load.1', 'n1', 2, 2],
    ['os.mem.used_percent', 'n1', '40.5 %', 40.5],
    ['flag.on', 'n1', '-', null],
    ['os.cpu.percent', 'n2', 'n/a', null],
    ['os.cpu.percent', 'missing', '-', null],
    ['  ', 'n1', '-', null],
    ['os.cpu.percent.deeper', 'n1', '-', null],
    ['constructor', 'n1', '-', null],
  ])('%s on %s', (path, node, value, numeric) => {
    expect(statValueAt(answer, node, path)).toEqual(value);
    expect(numericStatValue(answer, node, path)).toEqual(numeric);
  });

  it('gives "-" for answers without nodes', () => {
    expect(statValueAt({}, 'n1', 'a')).toBe('-');
    expect(statValueAt('text', 'n1', 'a')).toBe('-');
    expect(statValueAt({ nodes: { n1: 3 } }, 'n1', 'a')).toBe('-');
  });
});

describe('collectStatFieldPaths', () => {
  it('walks the first node below its first level, arrays and flags being leaves', () => {
    expect(collectStatFieldPaths(answer)).toEqual([
      'flag.on',
      'fs.total.available_in_bytes',
      'os.cpu.load',
      'os.cpu.percent',
      'os.mem.used_percent',
    ]);
    expect(collectStatFieldPaths({ nodes: {} })).toEqual([]);
    expect(collectStatFieldPaths(null)).toEqual([]);
  });

  it('walks a very deep answer without running out of stack', () => {
    let deep: Record<string, unknown> = { leaf: 1 };
    for (let i = 0; i < 20_000; i += 1) deep = { d: deep };
    expect(collectStatFieldPaths({ nodes: { n: { top: deep } } })).toHaveLength(1);
  });

  it('offers at most 40 hints, matching in any letter case', () => {
    const paths = Array.from({ length: 60 }, (_, i) => `os.Metric${i}`);
    expect(filterStatFieldHints(paths, 'metric')).toHaveLength(40);
    expect(filterStatFieldHints(paths, 'METRIC5')).toEqual(['os.Metric5', 'os.Metric50', 'os.Metric51', 'os.Metric52', 'os.Metric53', 'os.Metric54', 'os.Metric55', 'os.Metric56', 'os.Metric57', 'os.Metric58', 'os.Metric59']);
  });
});

describe('appendSamples', () => {
  const row = (id: number, name: string, extra: Partial<StatParam> = {}): StatParam => ({
    id,
    name,
    type: 'graphic',
    enabled: true,
    min: null,
    max: null,
    ...extra,
  });
  const stats = (cpu: unknown) => ({ nodes: { n1: { os: { cpu: { percent: cpu } } }, unassigned: { os: { cpu: { percent: 1 } } } } });
  const cpu = row(10, 'os.cpu.percent');

  it('samples enabled chart rows of every node but the pseudo-node', () => {
    const rows = [cpu, row(11, 'os.cpu.percent', { enabled: false }), row(12, 'os.cpu.percent', { type: 'lastValue' }), row(13, 'os.cpu.percent', { enabled: 1 })];
    const series = appendSamples({}, stats(5), rows);
    expect(series).toEqual({ [seriesKey('n1', cpu)]: [5], 'n1:13:os.cpu.percent': [5] });
  });

  it('skips values that are not numbers and keeps the newest 30', () => {
    let series = {};
    for (let i = 1; i <= 31; i += 1) series = appendSamples(series, stats(i), [cpu]);
    series = appendSamples(series, stats('n/a'), [cpu]);
    const values = (series as Record<string, number[]>)['n1:10:os.cpu.percent'];
    expect(values).toHaveLength(30);
    expect([values[0], values[29]]).toEqual([2, 31]);
  });

  it('keeps the arrays of series it did not touch', () => {
    const before = { 'gone:1:x': [1] };
    expect(appendSamples(before, stats(1), [cpu])['gone:1:x']).toBe(before['gone:1:x']);
    expect(appendSamples(before, { nodes: [] }, [cpu])).toBe(before);
  });
});
