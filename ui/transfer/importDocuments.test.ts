import { describe, expect, it } from 'vitest';
import { csvColumns, documentOfCsvRecord, documentOfNdjsonLine } from './importDocuments';

describe('documentOfNdjsonLine', () => {
  it.each([
    // A whole hit: its source passes through as written (big integer, repeated key), its id is kept.
    [
      '{"_index":"old","_id":"a\\"1","_score":1.2,"_source":{"big":123456789012345678901,"k":1,"k":2}}',
      { action: '{"index":{"_id":"a\\"1"}}', source: '{"big":123456789012345678901,"k":1,"k":2}', idJson: '"a\\"1"' },
    ],
    ['{"_id":"7","_routing":"r1","_source":{}}', { action: '{"index":{"_id":"7","routing":"r1"}}', source: '{}', idJson: '"7"' }],
    ['{"_index":"x","_source":{"a":1}}', { action: '{"index":{}}', source: '{"a":1}', idJson: undefined }],
    // A bare source, even one with a field named like a hit's other members.
    ['  {"title":"é","_score_like":1,"sort":[1]}  ', { action: '{"index":{}}', source: '{"title":"é","_score_like":1,"sort":[1]}', idJson: undefined }],
  ])('%s', (line, expected) => {
    expect(documentOfNdjsonLine(3, line)).toEqual({ document: { line: 3, ...expected } });
  });

  it.each([
    ['not json', 'notJsonObject'],
    ['[1,2]', 'notJsonObject'],
    ['{"a":1', 'notJsonObject'],
    ['{"_id":"1","_index":"x"}', 'hitWithoutSource'],
    ['{"_id":"1","_source":[1]}', 'hitWithoutSource'],
    ['{"_id":1,"_source":{}}', 'badId'],
    ['{"_id":"","_source":{}}', 'badId'],
    ['{"_id":"1","_source":{},"_source":{"b":1}}', 'repeatedMeta'],
    [null, 'lineTooLong'],
  ] as const)('skips %s as %s', (line, problem) => {
    expect(documentOfNdjsonLine(9, line)).toEqual({ skipped: { line: 9, problem } });
  });

  it('gives nothing for a blank line', () => {
    expect(documentOfNdjsonLine(1, '  \t')).toBeNull();
  });
});

describe('documentOfCsvRecord', () => {
  const columns = csvColumns(['_id', 'name', 'note', ''])!;

  it('writes every field as a text, takes _id as the id and leaves empty fields out', () => {
    expect(documentOfCsvRecord(columns, 4, ['x1', 'Smith, "J"', 'two\nlines', 'unnamed'])).toEqual({
      document: { line: 4, idJson: '"x1"', action: '{"index":{"_id":"x1"}}', source: '{"name":"Smith, \\"J\\"","note":"two\\nlines"}' },
    });
    expect(documentOfCsvRecord(columns, 5, ['', '', '12', ''])).toEqual({
      document: { line: 5, idJson: undefined, action: '{"index":{}}', source: '{"note":"12"}' },
    });
  });

  it('skips a record whose field count differs and ignores a blank line', () => {
    expect(documentOfCsvRecord(columns, 6, ['a', 'b'])).toEqual({ skipped: { line: 6, problem: 'csvFieldCount' } });
    expect(documentOfCsvRecord(columns, 7, [''])).toBeNull();
  });

  it('refuses a header that names a field twice', () => {
    expect(csvColumns(['a', 'b', 'a'])).toBeNull();
    expect(csvColumns(['a', '', ''])).not.toBeNull();
  });
});
