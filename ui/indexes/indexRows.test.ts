import { describe, expect, it } from 'vitest';
import { catIndicesPath, countOf, joinIndexRows, parseCatAliases, parseCatIndices, parseDataStreams } from './indexRows';

describe('catIndicesPath', () => {
  it('asks for the needed columns in bytes, hidden indexes only when shown', () => {
    expect(catIndicesPath(false)).toBe(
      '_cat/indices?format=json&bytes=b&h=health,status,index,pri,rep,docs.count,docs.deleted,store.size,pri.store.size,creation.date&s=index&expand_wildcards=open,closed',
    );
    expect(catIndicesPath(true)).toMatch(/&expand_wildcards=all$/);
  });
});

describe('countOf', () => {
  it.each([
    ['12', 12],
    [12, 12],
    ['', null],
    [null, null],
    ['1e3', null],
    ['-1', null],
    [-1, null],
    ['12kb', null],
    [Number.POSITIVE_INFINITY, null],
  ])('%j is %j', (value, expected) => {
    expect(countOf(value)).toBe(expected);
  });
});

describe('parsing the answers', () => {
  it('reads the rows of _cat/indices, skipping cells without a name, figures of a closed index unknown', () => {
    const rows = parseCatIndices([
      { health: 'green', status: 'open', index: 'b', pri: '1', rep: '0', 'docs.count': '5', 'docs.deleted': '0', 'store.size': '2048', 'pri.store.size': '2048', 'creation.date': '1700000000000' },
      { health: 'red', status: 'close', index: 'a', pri: '1', rep: '1', 'docs.count': null, 'store.size': null },
      { index: 42 },
      null,
      'text',
    ]);
    expect(rows.map((row) => [row.name, row.status, row.docs, row.storeBytes, row.created])).toEqual([
      ['b', 'open', 5, 2048, 1700000000000],
      ['a', 'close', null, null, null],
    ]);
    expect(parseCatIndices({ error: 'x' })).toEqual([]);
  });

  it('joins aliases and data streams', () => {
    const rows = parseCatIndices([{ index: 'b' }, { index: '.ds-logs-000001' }, { index: 'a' }]);
    const aliases = parseCatAliases([{ alias: 'z', index: 'a' }, { alias: 'y', index: 'a' }, { alias: 'bad' }, 7]);
    const streams = parseDataStreams({ data_streams: [{ name: 'logs', indices: [{ index_name: '.ds-logs-000001' }, {}] }, { indices: 'x' }] });
    expect(joinIndexRows(rows, aliases, streams).map((row) => [row.name, row.aliases, row.dataStream])).toEqual([
      ['b', [], null],
      ['.ds-logs-000001', [], 'logs'],
      ['a', ['y', 'z'], null],
    ]);
    expect(parseDataStreams({ error: 'no handler' }).size).toBe(0);
    expect(parseDataStreams(null).size).toBe(0);
  });
});
