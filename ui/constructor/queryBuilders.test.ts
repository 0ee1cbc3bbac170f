import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import {
  buildCurlCommand,
  buildFilterClause,
  buildSearchBody,
  buildSearchPath,
  convertBooleanText,
  convertRangeBound,
  hitsTotalOf,
  parseTermsList,
  prettyJsonText,
} from './queryBuilders';
import { createDefaultFilterRow, createDefaultQuery, type ConstructorQuery, type FilterRow } from './queryModel';

const row = (extra: Partial<FilterRow>): FilterRow => ({ ...createDefaultFilterRow(), ...extra });
const query = (extra: Partial<ConstructorQuery>): ConstructorQuery => ({ ...createDefaultQuery(), index: 'idx', ...extra });

describe('value conversions', () => {
  it.each<[string, unknown]>([
    ['true', true],
    ['false', false],
    [' true', ' true'],
    ['True', 'True'],
    ['5', '5'],
    ['', ''],
  ])('boolean text %j', (input, expected) => {
    expect(convertBooleanText(input)).toEqual(expected);
  });

  it.each<[string, unknown]>([
    ['10', 10],
    [' -2.5e3 ', -2500],
    ['5.', 5],
    ['.5', 0.5],
    ['0x1F', 31],
    ['0B101', 5],
    ['0o17', 15],
    [' ', 0],
    ['-Infinity', null],
    ['1e400', null],
    ['now-1d', 'now-1d'],
    ['2024-01-15', '2024-01-15'],
    ['-0x10', '-0x10'],
    ['1_000', '1_000'],
    ['12abc', '12abc'],
  ])('range bound %j', (input, expected) => {
    expect(convertRangeBound(input)).toEqual(expected);
  });

  it.each<[string, unknown[]]>([
    ['1, 2, x, true, 01', [1, 2, 'x', true, '01']],
    ['5,-2.5,0.25', [5, -2.5, 0.25]],
    ['05, 5.0, +5, 1e3, .5, 0x10, -0', ['05', '5.0', '+5', '1e3', '.5', '0x10', '-0']],
    ['1e+21, 1e-7, 0.000001', [1e21, 1e-7, 0.000001]],
    ['9007199254740993, 9007199254740992', ['9007199254740993', 9007199254740992]],
    ['Infinity, -Infinity', [null, null]],
    [' , ,a,, ', ['a']],
    ['', []],
    ['TRUE, "q"', ['TRUE', '"q"']],
  ])('terms list %j', (input, expected) => {
    expect(parseTermsList(input)).toEqual(expected);
  });
});

describe('buildFilterClause', () => {
  it.each<[string, Partial<FilterRow>, unknown]>([
    ['match keeps text', { filterType: 'match', field: 'name', value: 'red shoe' }, { match: { name: 'red shoe' } }],
    ['term with true sends the boolean', { filterType: 'term', field: 'in_stock', value: 'true' }, { term: { in_stock: true } }],
    ['term with 5 sends text', { filterType: 'term', field: 'stock', value: '5' }, { term: { stock: '5' } }],
    ['the field goes in untrimmed', { filterType: 'prefix', field: ' sku ', value: 'A' }, { prefix: { ' sku ': 'A' } }],
    ['terms list', { filterType: 'terms', field: 'tags', value: '1, 2, x, true, 01' }, { terms: { tags: [1, 2, 'x', true, '01'] } }],
    ['empty terms', { filterType: 'terms', field: 'tags', value: '' }, { terms: { tags: [] } }],
    ['range both bounds', { filterType: 'range', field: 'price', rangeFrom: 'gt', valueFrom: '10', rangeTo: 'lt', valueTo: 'x' }, { range: { price: { gt: 10, lt: 'x' } } }],
    ['range upper only', { filterType: 'range', field: 'created', valueTo: 'now-1d' }, { range: { created: { lte: 'now-1d' } } }],
    ['range one space reads as 0', { filterType: 'range', field: 'n', valueFrom: ' ' }, { range: { n: { gte: 0 } } }],
    ['range without bounds', { filterType: 'range', field: 'n' }, { range: { n: {} } }],
    ['query_string', { filterType: 'query_string', field: 'message', value: 'true' }, { query_string: { default_field: 'message', query: 'true' } }],
    ['a type from an old entry sends text', { filterType: 'fuzzy', field: 'name', value: 'true' }, { fuzzy: { name: 'true' } }],
    ['blank field and value', { filterType: 'wildcard' }, { wildcard: { '': '' } }],
  ])('%s', (_name, extra, expected) => {
    expect(buildFilterClause(row(extra))).toEqual(expected);
  });

  it('takes member names like __proto__ as data', () => {
    const clause = buildFilterClause(row({ filterType: 'range', field: '__proto__', rangeFrom: '__proto__', valueFrom: '1' }));
    expect(JSON.stringify(clause)).toBe('{"range":{"__proto__":{"__proto__":1}}}');
  });
});

describe('buildSearchBody', () => {
  const a = row({ field: 'a', value: '1' });
  const c = row({ field: 'c', value: '3' });
  const nested = (field: string, extra: Partial<FilterRow> = {}) => row({ field, value: field, nestedPath: 'n', ...extra });

  it.each<[string, Partial<ConstructorQuery>, unknown]>([
    ['no rows: match_all with paging', { size: 20, page: 3 }, { query: { match_all: {} }, size: 20, from: 40 }],
    ['no rows with fields ends with _source', { sourceFields: [' b', 'b', '', 'a'] }, { query: { match_all: {} }, size: 10, from: 0, _source: ['b', 'a'] }],
    ['size 0 and page 0 are sent as they are', { size: 0, page: 0 }, { query: { match_all: {} }, size: 0, from: -0 }],
    ['one nested row holds its clause directly', { parts: [nested('n.x')] }, {
      query: { bool: { must: [{ nested: { path: 'n', query: { match: { 'n.x': 'n.x' } } } }] } }, size: 10, from: 0,
    }],
    ['two rows on one path and clause form one block', { parts: [nested('n.x'), nested('n.y', { nestedPath: ' n ' })] }, {
      query: { bool: { must: [{ nested: { path: 'n', query: { bool: { must: [{ match: { 'n.x': 'n.x' } }, { match: { 'n.y': 'n.y' } }] } } } }] } }, size: 10, from: 0,
    }],
    ['the same path under two clauses gives two blocks', { parts: [nested('n.x'), nested('n.y', { globalType: 'must_not' })] }, {
      query: { bool: {
        must: [{ nested: { path: 'n', query: { match: { 'n.x': 'n.x' } } } }],
        must_not: [{ nested: { path: 'n', query: { match: { 'n.y': 'n.y' } } } }],
      } }, size: 10, from: 0,
    }],
    ['sort rows in order, blank fields left out, missing only when chosen', {
      sort: [
        { field: ' price ', order: 'desc', missing: '_last' },
        { field: '  ', order: 'asc', missing: '_first' },
        { field: 'created', order: 'asc', missing: '' },
      ],
    }, { query: { match_all: {} }, size: 10, from: 0, sort: [{ price: { order: 'desc', missing: '_last' } }, { created: { order: 'asc' } }] }],
    ['only blank sort rows send no sort', { sort: [{ field: '', order: 'desc', missing: '' }] }, { query: { match_all: {} }, size: 10, from: 0 }],
    ['a field inside a nested object names its path', {
      sort: [{ field: 'variants.extra_price', order: 'desc', missing: '_last', nestedPath: 'variants' }, { field: 'price', order: 'asc', missing: '', nestedPath: ' ' }],
    }, {
      query: { match_all: {} }, size: 10, from: 0,
      sort: [{ 'variants.extra_price': { order: 'desc', missing: '_last', nested: { path: 'variants' } } }, { price: { order: 'asc' } }],
    }],
    ['a plain row after a nested block comes before it', { parts: [a, nested('b'), c] }, {
      query: { bool: { must: [{ match: { a: '1' } }, { match: { c: '3' } }, { nested: { path: 'n', query: { match: { b: 'b' } } } }] } }, size: 10, from: 0,
    }],
  ])('%s', (_name, extra, expected) => {
    expect(buildSearchBody(query(extra))).toEqual(expected);
  });

  it('builds the documented example with members in order query, size, from, _source', () => {
    const body = buildSearchBody(query({
      size: 10,
      page: 2,
      sourceFields: ['user.name'],
      parts: [
        row({ field: 'user.name', value: 'ann', nestedPath: 'user' }),
        row({ field: 'user.age', filterType: 'range', valueFrom: '30', nestedPath: 'user', globalType: 'must' }),
        row({ field: 'status', filterType: 'term', value: 'active', globalType: 'filter' }),
      ],
    }));
    expect(JSON.stringify(body)).toBe(JSON.stringify({
      query: { bool: {
        must: [{ nested: { path: 'user', query: { bool: { must: [{ match: { 'user.name': 'ann' } }, { range: { 'user.age': { gte: 30 } } }] } } } }],
        filter: [{ term: { status: 'active' } }],
      } },
      size: 10,
      from: 10,
      _source: ['user.name'],
    }));
  });
});

describe('buildSearchPath', () => {
  it.each<[string, Partial<ConstructorQuery>, string | null]>([
    ['blank index', { index: '  ' }, null],
    ['trimmed index, no rows', { index: ' logs-*,orders ' }, 'logs-*,orders/_search'],
    ['rows without type', { parts: [row({}), row({ type: '' })] }, 'idx/_search'],
    ['distinct row types in order', { parts: [row({ type: 'doc' }), row({ type: 'doc' }), row({ type: 'other' })] }, 'idx/doc,other/_search'],
  ])('%s', (_name, extra, expected) => {
    expect(buildSearchPath(query(extra))).toBe(expected);
  });
});

describe('prettyJsonText and hitsTotalOf', () => {
  it.each<[string, string | null]>([
    ['  ', ''],
    ['{"error":{"type":"x"},"status":400}', '{\n  "error": {\n    "type": "x"\n  },\n  "status": 400\n}'],
    ['[]', '[]'],
    ['<html>Bad Gateway</html>', null],
  ])('prettyJsonText(%j)', (input, expected) => {
    expect(prettyJsonText(input)).toBe(expected);
  });

  it.each<[unknown, number]>([
    [25, 25],
    [{ value: 10000, relation: 'gte' }, 10000],
    [{ value: '7' }, 7],
    [{ value: 'many' }, 0],
    [{}, 0],
    ['12', 0],
    [null, 0],
  ])('hitsTotalOf(%j) is %s', (input, expected) => {
    expect(hitsTotalOf(input)).toBe(expected);
  });
});

describe('buildCurlCommand', () => {
  it('writes three lines with the indented body', () => {
    expect(buildCurlCommand('localhost:9200', query({ index: 'products' }))).toBe(
      [
        'curl -sS -X POST "http://127.0.0.1:9200/products/_search" \\',
        '  -H "Content-Type: application/json" \\',
        "  --data '{",
        '  "query": {',
        '    "match_all": {}',
        '  },',
        '  "size": 10,',
        '  "from": 0',
        "}'",
      ].join('\n'),
    );
  });

  it('uses placeholders without an index', () => {
    expect(buildCurlCommand('h', query({ index: '' })).split('\n')[0]).toBe('curl -sS -X POST "<host>/<index>/_search" \\');
  });

  /** Runs the command in a real shell with curl replaced by a function that prints its arguments. */
  function shellArguments(command: string): string[] {
    const out = execFileSync('sh', ['-c', `curl() { for a in "$@"; do printf '%s\\0' "$a"; done; }\n${command}`], { encoding: 'utf8' });
    return out.split('\0').slice(0, -1);
  }

  it.each<[string, string, Partial<FilterRow>]>([
    ['apostrophes and quotes in values', 'products', { field: 'name', value: `O'Brien's "best" \\ $(touch /tmp/x) \`id\`` }],
    ['a field with dots and an index expression', 'orders-*,products', { field: 'variants.color', value: 'red' }],
    ['shell characters in the index', `x"$(id)'\`!`, { field: 'a', value: "it's" }],
    ['curl pattern characters in the index', 'logs-[1]{a}', { field: 'a', value: 'b' }],
  ])('stays one valid shell command with %s', (_name, index, extra) => {
    const q = query({ index, parts: [row(extra)] });
    const args = shellArguments(buildCurlCommand('http://127.0.0.1:9200', q));
    const url = args[args.indexOf('POST') + 1];
    expect(url).toBe(`http://127.0.0.1:9200/${index}/_search`);
    expect(JSON.parse(args[args.indexOf('--data') + 1])).toEqual(buildSearchBody(q));
    expect(args).toContain('Content-Type: application/json');
  });
});

describe('sort in the command line', () => {
  it('sends a field named like a prototype member as data, and shows the sort in the curl body', () => {
    const q = query({ index: 'products', sort: [{ field: '__proto__', order: 'desc', missing: '' }] });
    expect(JSON.stringify(buildSearchBody(q).sort)).toBe('[{"__proto__":{"order":"desc"}}]');
    expect(buildCurlCommand('http://h:9200', q)).toContain('"sort"');
  });
});
