import { describe, expect, it } from 'vitest';
import { chartRange, formatMetricValue } from './metricFormat';

describe('formatMetricValue', () => {
  it.each([
    [1234567, 'os.swap.free_in_bytes', '1.2 MB'],
    [999, 'size_in_bytes', '999 B'],
    [999.5, 'size_in_bytes', '1000 B'],
    [1000, 'size_in_bytes', '1.0 KB'],
    [1050, 'size_in_bytes', '1.1 KB'],
    [1049999, 'size_in_bytes', '1.0 MB'],
    [999_950_000, 'size_in_bytes', '1000.0 MB'],
    [1_500_000_000, 'size_in_bytes', '1.5 GB'],
    [-2_250_000, 'delta_bytes', '-2.3 MB'],
    [99.95, 'os.cpu.percent', '100%'],
    [12.34, 'os.cpu.percent', '12.3%'],
    [12, 'os.cpu.percent', '12%'],
    [12.25, 'Heap_Used_PERCENT', '12.3%'],
    [-12.25, 'x_percent', '-12.2%'],
    [1500, 'count', '1500'],
    [1.25, 'load', '1.3'],
    [-1.25, 'load', '-1.3'],
    [1e21, 'count', '1000000000000000000000'],
    ['12.5 ms', 'latency', '12.5'],
    ['-', 'os.cpu.percent', '-'],
    ['n/a', 'count', 'n/a'],
    [null, 'count', 'null'],
  ])('%j for %s gives %s', (value, name, text) => {
    expect(formatMetricValue(value, name)).toBe(text);
  });
});

describe('chartRange', () => {
  it.each([
    ['count', [10, 20], null, null, 8.8, 21.2],
    ['count', [50], null, null, 42.5, 57.5],
    ['count', [0], null, null, -0.15, 0.15],
    ['count', [], null, null, 0, 1],
    ['count', [NaN, 'x', 4], null, null, 3.4, 4.6],
    ['os.cpu.percent', [150], null, null, 0, 100],
    ['disk_pct', [], 10, null, 10, 100],
    // Bounds the wrong way round, or one bound beyond the values, never turn the chart upside down.
    ['count', [1, 2], 10, 5, 5, 10],
    ['count', [1, 2], '10', 5, 5, 10],
    ['count', [10, 20], 100, null, 8.8, 21.2],
    ['count', [10, 20], null, -5, 8.8, 21.2],
    ['os.cpu.percent', [50], 150, null, 0, 100],
    ['count', [1, 2], 7, 7, 7, 7],
    ['count', [1, 2], '0', '50 units', 0, 50],
    ['count', [10, 20], '', 'x', 8.8, 21.2],
    ['count', [10, 20], 0, null, 0, 21.2],
  ])('%s over %j with bounds %j and %j', (name, values, min, max, lo, hi) => {
    const range = chartRange(name, values, min, max);
    expect(range.min).toBeCloseTo(lo, 10);
    expect(range.max).toBeCloseTo(hi, 10);
  });
});
