import { describe, expect, it } from 'vitest';
import { jsonResponse } from '../platform/memoryPlatform';
import type { HttpResponse } from '../platform/types';
import { failureDetail, readOpenedDocument, sourceTextOf, sourceTextProblem } from './documentReply';

const reply = (source: string, head = '"_index":"logs","_id":"1","_version":4,"_seq_no":9,"_primary_term":2,"found":true') =>
  `{${head},"_source":${source}}`;

describe('sourceTextOf', () => {
  it.each([
    ['keeps big integers, exponents and repeated keys as written', '{"id":12345678901234567890,"x":1e400,"a":1,"a":2}', '{\n  "id": 12345678901234567890,\n  "x": 1e400,\n  "a": 1,\n  "a": 2\n}'],
    ['keeps nesting, and a "_source" inside the source is just a field', '{"o":{"_source":{"k":[1,{}]}}}', '{\n  "o": {\n    "_source": {\n      "k": [\n        1,\n        {}\n      ]\n    }\n  }\n}'],
    ['gives an empty source as {}', '{}', '{}'],
    ['keeps escapes inside strings', '{"t":"line\\nbreak \\"q\\" \\u00e9"}', '{\n  "t": "line\\nbreak \\"q\\" \\u00e9"\n}'],
  ])('%s', (_, source, expected) => {
    expect(sourceTextOf(reply(source))).toBe(expected);
  });

  it.each([
    ['no _source (stored source off)', '{"_index":"logs","_id":"1","found":true}'],
    ['a _source that is not an object', reply('[1,2]')],
    ['_source twice', `{"_source":{"a":1},"_source":{"a":2}}`],
    ['text that is not JSON', '{"_source":{"a":1}'],
  ])('gives none for %s', (_, text) => {
    expect(sourceTextOf(text)).toBeNull();
  });
});

describe('readOpenedDocument', () => {
  const raw = (status: number, text: string): HttpResponse => ({ ok: status < 300, status, data: JSON.parse(text), rawText: text });

  it('reads the version, the write guard and the source', () => {
    const answer = readOpenedDocument(raw(200, reply('{"n":1}')));
    expect(answer).toMatchObject({ document: { version: 4, guard: { seqNo: 9, primaryTerm: 2 }, sourceText: '{\n  "n": 1\n}' } });
  });

  it.each([
    ['a missing sequence number', '"_version":4,"_primary_term":2,"found":true'],
    ['a primary term of 0', '"_version":4,"_seq_no":9,"_primary_term":0,"found":true'],
    ['a sequence number as text', '"_version":4,"_seq_no":"9","_primary_term":2,"found":true'],
  ])('gives no write guard for %s', (_, head) => {
    expect(readOpenedDocument(raw(200, reply('{}', head)))).toMatchObject({ document: { guard: null } });
  });

  it.each([
    ['404 found:false', raw(404, '{"_index":"logs","_id":"1","found":false}'), 'notFound'],
    ['200 without found', raw(200, '{"_index":"logs"}'), 'notFound'],
    ['a missing index', jsonResponse(404, { error: { type: 'index_not_found_exception', reason: 'no such index [x]' }, status: 404 }), 'notFound'],
    ['a refusal', jsonResponse(403, { error: { type: 'security_exception', reason: 'no' } }), 'refused'],
    ['a reply that is not an object', jsonResponse(200, [1]), 'refused'],
  ])('says why there is nothing to show: %s', (_, response, kind) => {
    expect(readOpenedDocument(response)).toMatchObject({ failure: { kind } });
  });
});

describe('failureDetail', () => {
  it('names the status with the cluster error type and reason, else a bounded part of the text', () => {
    expect(failureDetail(jsonResponse(400, { error: { type: 'mapper_parsing_exception', reason: 'failed to parse field [n]' } }))).toBe(
      'HTTP 400: mapper_parsing_exception: failed to parse field [n]',
    );
    expect(failureDetail({ ok: false, status: 502, data: null, rawText: `<html>${'x'.repeat(1000)}` })).toHaveLength(
      'HTTP 502: '.length + 400 + 1,
    );
    expect(failureDetail({ ok: false, status: 500, data: null, rawText: '' })).toBe('HTTP 500');
  });
});

describe('sourceTextProblem', () => {
  it.each([
    ['{"a":1}', null],
    ['  {"id": 12345678901234567890, "id": 1}  ', null],
    ['{"a":1,}', 'notJson'],
    ['{"a":1} {"b":2}', 'notJson'],
    ['[{"a":1}]', 'notObject'],
    ['"text"', 'notObject'],
    ['', 'notObject'],
  ])('%j → %s', (text, problem) => {
    expect(sourceTextProblem(text)).toBe(problem);
  });
});
