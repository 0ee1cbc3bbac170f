import { describe, expect, it } from 'vitest';
import { CsvReader, CsvRecordTooLongError, CsvUnclosedQuoteError, type CsvRecord } from './importCsv';

function readAll(pieces: string[], max = 10_000): CsvRecord[] {
  const reader = new CsvReader(max);
  return [...pieces.flatMap((piece) => reader.push(piece)), ...reader.end()];
}

const FIXTURE = [
  'id,name,note\r\n',
  '1,"Smith, Jane","said ""hi"""\r\n',
  '2,plain,"two\nlines"\n',
  '3,,""\n',
  '4,naïve 😀,a"b\n',
  '5,cr\rinside,end',
].join('');

const EXPECTED: CsvRecord[] = [
  { line: 1, fields: ['id', 'name', 'note'] },
  { line: 2, fields: ['1', 'Smith, Jane', 'said "hi"'] },
  { line: 3, fields: ['2', 'plain', 'two\nlines'] },
  { line: 5, fields: ['3', '', ''] },
  { line: 6, fields: ['4', 'naïve 😀', 'a"b'] },
  { line: 7, fields: ['5', 'cr\rinside', 'end'] },
];

describe('CsvReader', () => {
  it('reads quotes, doubled quotes, commas and line breaks in fields, CRLF and LF, with start lines', () => {
    expect(readAll([FIXTURE])).toEqual(EXPECTED);
  });

  it('gives the same records wherever the pieces are cut', () => {
    for (let cut = 0; cut <= FIXTURE.length; cut++) {
      expect(readAll([FIXTURE.slice(0, cut), FIXTURE.slice(cut)]), `cut at ${cut}`).toEqual(EXPECTED);
    }
    expect(readAll([...FIXTURE])).toEqual(EXPECTED);
  });

  it.each([
    ['a,b\n', [['a', 'b']]],
    ['a,b\r\n', [['a', 'b']]],
    ['a,b', [['a', 'b']]],
    ['a,\n', [['a', '']]],
    ['\n', [['']]],
    ['"",x', [['', 'x']]],
    ['"a""",b', [['a"', 'b']]],
    ['a\r', [['a']]],
  ])('%j', (text, fields) => {
    expect(readAll([text]).map((record) => record.fields)).toEqual(fields);
  });

  it('fails at the end on a quote never closed, naming the line where it opened', () => {
    expect(() => readAll(['a,b\n1,"open\nstill\n'])).toThrow(CsvUnclosedQuoteError);
    try {
      readAll(['a,b\n1,"open\nstill\n']);
    } catch (error) {
      expect((error as CsvUnclosedQuoteError).line).toBe(2);
    }
  });

  it('fails on a record beyond the limit instead of holding it', () => {
    const reader = new CsvReader(10);
    expect(reader.push('ok\n')).toEqual([{ line: 1, fields: ['ok'] }]);
    expect(() => reader.push('"' + 'x'.repeat(20))).toThrow(CsvRecordTooLongError);
  });
});
