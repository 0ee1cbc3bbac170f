import { describe, expect, it } from 'vitest';
import { exportFileName, withFormatExtension } from './exportLines';
import { exportSearchOf, searchBodyText } from './exportSearch';

describe('exportSearchOf', () => {
  it.each([
    ['products/_search', '{"query":{"term":{"a":1}},"size":10,"from":20,"sort":["n"],"aggs":{},"highlight":{}}', { index: 'products', params: [], query: { query: '{"term":{"a":1}}' } }],
    ['/a,b-*/_search?q=name:x&size=5&df=name', null, { index: 'a,b-*', params: [['q', 'name:x'], ['df', 'name']], query: {} }],
    ['_search', '{"_source":["a"],"post_filter":{"term":{"b":2}}}', { index: '_all', params: [], query: { _source: '["a"]', post_filter: '{"term":{"b":2}}' } }],
    ['%70roducts/_search', '  ', { index: 'products', params: [], query: {} }],
    // Not a search of documents, or not one that can be read again as it was.
    ['products/_count', '{}', null],
    ['products/_doc/1', null, null],
    ['_cat/_search', null, null],
    ['logs/doc/_search', null, null],
    ['products/_search', '{"query":', null],
    ['products/_search', '[1]', null],
  ])('%s %s', (path, body, expected) => {
    expect(exportSearchOf({ path, body })).toEqual(expected);
  });
});

describe('the page body of an export', () => {
  it('sends the kept members as they were sent: a big number in a term, a repeated key, a body over several lines', () => {
    const search = exportSearchOf({ path: 'ids/_search', body: '{"query":{"term":{"id":12345678901234567890}},\n"_source":{"includes":["a"],\n"includes":["b"]},"size":3}' })!;
    expect(searchBodyText(search.query, { size: 1000, sort: ['_doc'], search_after: undefined })).toBe(
      '{"query":{"term":{"id":12345678901234567890}},"_source":{"includes":["a"], "includes":["b"]},"size":1000,"sort":["_doc"]}',
    );
  });
});

describe('export file names', () => {
  const at = new Date(Date.UTC(2026, 0, 2, 3, 4, 5));
  it.each([
    ['products', 'ndjson', false, 'products-2026-01-02-03-04-05.ndjson'],
    ['logs-*,orders', 'csv', true, 'logs-_orders-2026-01-02-03-04-05.csv.gz'],
    ['../.hidden', 'csv', false, '__.hidden-2026-01-02-03-04-05.csv'],
  ] as const)('%s as %s (gzip %s)', (index, format, gzip, name) => {
    expect(exportFileName(index, at, format, gzip)).toBe(name);
  });

  it('swaps only an export extension when the format changes', () => {
    expect(withFormatExtension('x-1.ndjson', 'csv', true)).toBe('x-1.csv.gz');
    expect(withFormatExtension('x-1.csv.gz', 'ndjson', false)).toBe('x-1.ndjson');
    expect(withFormatExtension('my name.txt', 'csv', false)).toBe('my name.txt');
  });
});
