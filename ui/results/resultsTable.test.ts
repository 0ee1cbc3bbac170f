import { describe, expect, it } from 'vitest';
import {
  buildCsv,
  buildTableRows,
  columnsFromHits,
  csvFileName,
  flattenLeafPaths,
  formatCellValue,
  formatDocumentsText,
  formatGridText,
  formatTableText,
  hitIdOf,
  hitScoreOf,
  orderColumns,
  toggleColumnSelection,
  valueAtPath,
  visibleColumns,
} from './resultsTable';

const example = [
  { _id: '1', _score: 1.5, _source: { name: 'Ann', tags: ['a', 'b'] } },
  { _id: '2', _source: { name: 'Bob\nJr' } },
];

describe('hit id and score', () => {
  it.each([
    [{ _id: 'x', _score: 2 }, 'x', '2'],
    [{ _id: 7, _score: 0 }, '7', '0'],
    [{ _id: null, _score: null }, '', ''],
    [{}, '', ''],
    [null, '', ''],
    ['text', '', ''],
  ])('%j', (hit, id, score) => {
    expect(hitIdOf(hit)).toBe(id);
    expect(hitScoreOf(hit)).toBe(score);
  });
});

describe('flattenLeafPaths', () => {
  it.each([
    ['nested members depth first', { a: { b: 1, c: { d: null } }, e: 'x' }, ['a.b', 'a.c.d', 'e']],
    ['lists and empty objects are leaves', { l: [{ x: 1 }], o: {} }, ['l', 'o']],
    ['not an object', [1, 2], []],
    ['prototype names are own members', JSON.parse('{"__proto__":{"x":1},"constructor":2}'), ['__proto__.x', 'constructor']],
  ])('%s', (_n, value, paths) => {
    expect(flattenLeafPaths(value)).toEqual(paths);
  });

  it('walks thousands of levels without recursion', () => {
    let deep: Record<string, unknown> = { leaf: 1 };
    for (let i = 0; i < 20000; i++) deep = { k: deep };
    const [path] = flattenLeafPaths(deep);
    expect(path.split('.')).toHaveLength(20001);
  });
});

describe('columnsFromHits', () => {
  it('unites the leaf paths of every _source and sorts them without splitting by letter case', () => {
    const hits = [
      { _source: { b: 1, Zeta: 1, a: { x: 1 } } },
      { _source: { B: 2, alpha: 3, a: { x: 2, y: 1 } } },
      { _source: [1, 2] },
      { _id: 'no source' },
    ];
    const cols = columnsFromHits(hits);
    expect(cols).toHaveLength(6);
    expect(cols.indexOf('a.x')).toBeLessThan(cols.indexOf('alpha'));
    expect(cols.slice(-1)).toEqual(['Zeta']);
    // "b" and "B" sit next to each other, not split by code-unit order.
    expect(Math.abs(cols.indexOf('b') - cols.indexOf('B'))).toBe(1);
  });
});

describe('valueAtPath', () => {
  const src = { a: { b: { c: 3 }, list: [{ x: 1 }], n: null }, 'd.e': 'dotted', f: { 'g.h': 'inner' } };
  it.each([
    ['a.b.c', 3],
    ['a.b', { c: 3 }],
    ['a.list.0.x', undefined],
    ['a.n.x', undefined],
    ['a.b.c.d', undefined],
    ['missing', undefined],
    ['constructor', undefined],
    ['a.toString', undefined],
    ['__proto__', undefined],
    ['d.e', 'dotted'],
    ['f.g.h', 'inner'],
  ])('%s', (path, expected) => {
    expect(valueAtPath(src, path)).toEqual(expected);
  });
});

describe('formatCellValue', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    ['text\nline', 'text\nline'],
    [12.5, '12.5'],
    [false, 'false'],
    [['a', null, 3, true], 'a, , 3, true'],
    [[], ''],
    [[{ x: 1 }], '[{"x":1}]'],
    [[['nested']], '[["nested"]]'],
    [{}, '{}'],
    [{ a: [1, 2] }, '{"a":[1,2]}'],
  ])('%j', (value, text) => {
    expect(formatCellValue(value)).toBe(text);
  });
});

describe('table rows and exports', () => {
  it('builds a header and one row per hit, with empty cells for missing values', () => {
    expect(buildTableRows(example, ['name', 'tags', 'nope'])).toEqual([
      ['_id', '_score', 'name', 'tags', 'nope'],
      ['1', '1.5', 'Ann', 'a, b', ''],
      ['2', '', 'Bob\nJr', '', ''],
    ]);
  });

  it('writes the worked example as a text table', () => {
    expect(formatGridText(example, ['name', 'tags'])).toBe(
      [
        '+-----+--------+--------+------+',
        '| _id | _score | name   | tags |',
        '+-----+--------+--------+------+',
        '| 1   | 1.5    | Ann    | a, b |',
        '| 2   |        | Bob Jr |      |',
        '+-----+--------+--------+------+',
      ].join('\n'),
    );
  });

  it('writes the worked example as documents text', () => {
    const expected = [
      '1  _score 1.5',
      '+------+------+',
      '| name | Ann  |',
      '| tags | a, b |',
      '+------+------+',
      '',
      '2',
      '+------+--------+',
      '| name | Bob Jr |',
      '| tags |        |',
      '+------+--------+',
    ].join('\n');
    expect(formatDocumentsText(example, ['name', 'tags'])).toBe(expected);
    expect(formatTableText(example, ['name', 'tags'], 'documents')).toBe(expected);
    expect(formatTableText(example, ['name'], 'grid')).toBe(formatGridText(example, ['name']));
  });

  it('keeps title lines alone without columns and uses a dash for a missing id', () => {
    expect(formatDocumentsText([{ _score: 2 }, { _id: 'b' }], [])).toBe('—  _score 2\n\nb');
  });

  it('collapses runs of line breaks in text cells and keeps empty columns at least one wide', () => {
    const hits = [{ _id: '', _source: { v: '  a\r\n\r\nb  ', e: '' } }];
    expect(formatGridText(hits, ['v', 'e']).split('\n')[3]).toBe('|     |        | a b |   |');
    expect(formatDocumentsText(hits, ['e']).split('\n')[1]).toBe('+---+---+');
  });

  it('pads by UTF-16 code units', () => {
    const line = formatGridText([{ _id: '😀', _source: {} }], []).split('\n')[3];
    expect(line).toBe('| 😀  |        |');
  });

  it('quotes every CSV cell, doubles inner quotes and keeps line breaks', () => {
    const hits = [{ _id: 'a"b', _score: 1, _source: { t: 'x\ny', c: 'p,q' } }];
    expect(buildCsv(hits, ['t', 'c'])).toBe('"_id","_score","t","c"\n"a""b","1","x\ny","p,q"');
    expect(buildCsv([], [])).toBe('"_id","_score"');
  });

  it.each([
    ['=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'],
    ['+1+2', '"\'+1+2"'],
    ['-2+3', '"\'-2+3"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    ['\t=1', '"\'\t=1"'],
    ['\r=1', '"\'\r=1"'],
    ['-', '"\'-"'],
    ['-5', '"-5"'],
    ['+3.25', '"+3.25"'],
    ['-1e-7', '"-1e-7"'],
    ['-.5', '"-.5"'],
    [' =1', '" =1"'],
    ['a=b', '"a=b"'],
    ['', '""'],
  ])('makes the CSV cell %j text for a spreadsheet', (value, cell) => {
    expect(buildCsv([{ _id: value, _source: { f: value } }], ['f']).split('\n')[1]).toBe(`${cell},"",${cell}`);
  });

  it('makes a column name that starts like a formula text in the CSV header', () => {
    expect(buildCsv([], ['@cmd', 'n-1'])).toBe('"_id","_score","\'@cmd","n-1"');
  });

  it('leaves the text table as typed', () => {
    const hits = [{ _id: '=1+1', _source: { f: '@x' } }];
    expect(formatGridText(hits, ['f']).split('\n')[3]).toBe('| =1+1 |        | @x |');
  });

  it('names the CSV file after the UTC time', () => {
    expect(csvFileName(new Date(Date.UTC(2024, 4, 1, 13, 45, 12)))).toBe('elasticsearch-hits-2024-05-01-13-45-12.csv');
    expect(csvFileName(new Date(Date.UTC(2030, 11, 31, 3, 4, 5)))).toBe('elasticsearch-hits-2030-12-31-03-04-05.csv');
  });
});

describe('column ordering and selection', () => {
  const all = ['a', 'b', 'c', 'd'];
  it.each([
    [[], all],
    [['  ', ''], all],
    [[' c ', 'a'], ['c', 'a', 'b', 'd']],
    [['zz', 'd', 'd'], ['d', 'a', 'b', 'c']],
  ])('preferred %j', (preferred, expected) => {
    expect(orderColumns(all, preferred)).toEqual(expected);
  });

  it('toggles from all columns and returns to "all" once every column is back', () => {
    const afterHide = toggleColumnSelection(all, null, 'b');
    expect(afterHide && [...afterHide].sort()).toEqual(['a', 'c', 'd']);
    expect(visibleColumns(all, afterHide)).toEqual(['a', 'c', 'd']);
    expect(toggleColumnSelection(all, afterHide, 'b')).toBeNull();
    const single = toggleColumnSelection(all, new Set(), 'c');
    expect(visibleColumns(all, single)).toEqual(['c']);
  });
});
