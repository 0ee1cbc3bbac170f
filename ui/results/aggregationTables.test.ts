import { describe, expect, it } from 'vitest';
import { MAX_BUCKET_DEPTH, MAX_TABLE_ROWS, aggregationsOf, readAggregationTables } from './aggregationTables';

const read = (aggregations: unknown) => readAggregationTables({ aggregations });
const only = (aggregations: unknown) => {
  const tables = read(aggregations);
  expect(tables).toHaveLength(1);
  return tables[0];
};

describe('aggregationsOf', () => {
  it.each([
    ['a reply with aggregations', { aggregations: { a: { value: 1 } } }, true],
    ['empty aggregations', { aggregations: {} }, false],
    ['aggregations as a list', { aggregations: [{ value: 1 }] }, false],
    ['no aggregations', { hits: {} }, false],
    ['not an object', 'aggregations', false],
    ['null', null, false],
  ])('%s', (_n, reply, present) => {
    expect(aggregationsOf(reply) !== null).toBe(present);
  });
});

describe('bucket aggregations', () => {
  it.each([
    [
      'terms with a sub-average, the average as a column',
      { by_genre: { doc_count_error_upper_bound: 0, sum_other_doc_count: 0, buckets: [
        { key: 'rock', doc_count: 3, avg_price: { value: 12.5 } },
        { key: 'jazz', doc_count: 1, avg_price: { value: null } },
      ] } },
      ['key', 'doc_count', 'avg_price'],
      [['rock', '3', '12.5'], ['jazz', '1', '']],
    ],
    [
      'date_histogram: key_as_string before the numeric key',
      { per_day: { buckets: [{ key_as_string: '2024-01-01', key: 1704067200000, doc_count: 2 }] } },
      ['key', 'doc_count'],
      [['2024-01-01', '2']],
    ],
    [
      'keyed range buckets take the member names as keys',
      { prices: { buckets: { '*-10.0': { to: 10, doc_count: 4 }, '10.0-*': { from: 10, doc_count: 0 } } } },
      ['key', 'doc_count'],
      [['*-10.0', '4'], ['10.0-*', '0']],
    ],
    [
      'filters given as a list are numbered',
      { f: { buckets: [{ doc_count: 5 }, { doc_count: 6 }] } },
      ['key', 'doc_count'],
      [['#1', '5'], ['#2', '6']],
    ],
    [
      'a single-bucket aggregation is one row named after it',
      { only_red: { doc_count: 7, max_size: { value: 3 } } },
      ['key', 'doc_count', 'max_size'],
      [['only_red', '7', '3']],
    ],
    [
      'stats and percentiles under a bucket spread into named columns',
      { t: { buckets: [{ key: 1, doc_count: 2, s: { count: 2, min: 1, max: 3, avg: 2, sum: 4 }, p: { values: { '50.0': 2, '99.0': null } } }] } },
      ['key', 'doc_count', 's.count', 's.min', 's.max', 's.avg', 's.sum', 'p.values.50.0', 'p.values.99.0'],
      [['1', '2', '2', '1', '3', '2', '4', '2', '']],
    ],
    [
      'a column only some buckets have is blank in the others',
      { t: { buckets: [{ key: 'a', doc_count: 1 }, { key: 'b', doc_count: 1, m: { value: 9 } }] } },
      ['key', 'doc_count', 'm'],
      [['a', '1', ''], ['b', '1', '9']],
    ],
  ])('%s', (_n, aggregations, columns, rows) => {
    const table = only(aggregations);
    expect(table.kind).toBe('buckets');
    expect(table.hasPath).toBe(false);
    expect(table.columns).toEqual(columns);
    expect(table.rows).toEqual(rows);
    expect(table.truncated).toBe(false);
  });

  it('flattens terms in terms below each parent bucket with a path, the chart counting the first level', () => {
    const table = only({
      genre: { buckets: [
        { key: 'rock', doc_count: 3, year: { buckets: [{ key: 2001, doc_count: 2, avg: { value: 1 } }, { key: 2002, doc_count: 1 }] } },
        { key: 'jazz', doc_count: 1, year: { buckets: [] } },
      ] },
    });
    expect(table.hasPath).toBe(true);
    expect(table.columns).toEqual(['key', 'doc_count', 'avg']);
    expect(table.rows).toEqual([
      ['', 'rock', '3', ''],
      ['rock › year', '2001', '2', '1'],
      ['rock › year', '2002', '1', ''],
      ['', 'jazz', '1', ''],
    ]);
    expect(table.counts).toEqual([{ label: 'rock', count: 3 }, { label: 'jazz', count: 1 }]);
  });

  it.each([
    ['buckets not a list or object', { t: { buckets: 'many' } }, [], false],
    ['buckets that are not objects are skipped and reported', { t: { buckets: [null, 3, 'x', [1], { key: 'k', doc_count: 1 }] } }, [['k', '1']], true],
    ['a doc_count that is not a number is blank', { t: { buckets: [{ key: 'k', doc_count: '5' }] } }, [['k', '']], false],
    ['an object key is shown as JSON', { t: { buckets: [{ key: { a: 1 }, doc_count: 1 }] } }, [['{"a":1}', '1']], false],
  ])('hostile shape: %s', (_n, aggregations, rows, truncated) => {
    const table = only(aggregations);
    expect(table.rows).toEqual(rows);
    expect(table.truncated).toBe(truncated);
  });

  it('stops nesting at the depth limit without recursing', () => {
    let level: Record<string, unknown> = { buckets: [{ key: 'leaf', doc_count: 1 }] };
    for (let i = 0; i < 100_000; i++) level = { buckets: [{ key: String(i), doc_count: 1, inner: level }] };
    const table = only({ deep: level });
    expect(table.rows).toHaveLength(MAX_BUCKET_DEPTH);
    expect(table.truncated).toBe(true);
  });

  it('keeps at most the row limit of a huge bucket list', () => {
    const buckets = Array.from({ length: MAX_TABLE_ROWS + 10 }, (_, i) => ({ key: i, doc_count: 1 }));
    const table = only({ big: { buckets } });
    expect(table.rows).toHaveLength(MAX_TABLE_ROWS);
    expect(table.truncated).toBe(true);
  });
});

describe('metric aggregations', () => {
  it.each([
    ['avg', { value: 2.5 }, [['avg_x', '2.5']]],
    ['min of a date prefers its text', { value: 1704067200000, value_as_string: '2024-01-01' }, [['avg_x', '2024-01-01']]],
    ['an empty avg', { value: null }, [['avg_x', '']]],
    ['stats', { count: 2, min: 1, max: 3, avg: 2, sum: 4 }, [['avg_x.count', '2'], ['avg_x.min', '1'], ['avg_x.max', '3'], ['avg_x.avg', '2'], ['avg_x.sum', '4']]],
    ['percentiles keyed', { values: { '1.0': 5, '99.0': 9 } }, [['avg_x.values.1.0', '5'], ['avg_x.values.99.0', '9']]],
    ['percentiles as a list', { values: [{ key: 50, value: 3 }] }, [['avg_x.values.50', '3']]],
    ['meta is left out', { value: 1, meta: { a: 1 } }, [['avg_x', '1']]],
    ['not an object', 42, [['avg_x', '42']]],
    ['deeper members as JSON', { a: { b: { c: { d: 1 } } } }, [['avg_x.a.b.c', '{"d":1}']]],
  ])('%s', (_n, value, rows) => {
    const table = only({ avg_x: value });
    expect(table.kind).toBe('metrics');
    expect(table.rows).toEqual(rows);
  });

  it('reads every aggregation of the reply, each as its own table, in order', () => {
    const tables = read({ a: { value: 1 }, b: { buckets: [] }, c: { value_count: 1, value: 4 } });
    expect(tables.map((t) => [t.name, t.kind])).toEqual([['a', 'metrics'], ['b', 'buckets'], ['c', 'metrics']]);
  });
});
