import { describe, expect, it } from 'vitest';
import { jsonPrettyText } from './jsonPrettyText';

describe('jsonPrettyText', () => {
  it.each([
    ['empty object and array', '{"a":{},"b":[ ]}', '{\n  "a": {},\n  "b": []\n}'],
    ['nested layout', '{"query":{"match_all":{}},"size":10}', '{\n  "query": {\n    "match_all": {}\n  },\n  "size": 10\n}'],
    ['array of arrays', '[[1,2],[]]', '[\n  [\n    1,\n    2\n  ],\n  []\n]'],
    ['a number beyond double precision', '{"term":{"id":12345678901234567890}}', '{\n  "term": {\n    "id": 12345678901234567890\n  }\n}'],
    ['numbers as written', '[1e400,-0,1.50,2E+3,0.1e-7]', '[\n  1e400,\n  -0,\n  1.50,\n  2E+3,\n  0.1e-7\n]'],
    ['repeated keys all stay, in order', '{"a":1,"a":2,"a":{"b":1,"b":1}}', '{\n  "a": 1,\n  "a": 2,\n  "a": {\n    "b": 1,\n    "b": 1\n  }\n}'],
    ['escapes stay as written', '{"\\u0041":"\\u00e9\\ud83d\\ude00\\/\\n"}', '{\n  "\\u0041": "\\u00e9\\ud83d\\ude00\\/\\n"\n}'],
    ['brackets, commas, colons and quotes inside strings', '{"q":"a{b}[c],d:\\"e\\"\\\\"}', '{\n  "q": "a{b}[c],d:\\"e\\"\\\\"\n}'],
    ['literals and a scalar alone', ' \n true ', 'true'],
    ['a string alone', '"x"', '"x"'],
    ['whitespace of every kind between tokens', '{\t"a"\r\n:\n[ 1 ,\t2 ] }', '{\n  "a": [\n    1,\n    2\n  ]\n}'],
    ['blank text', '  \n ', ''],
  ])('%s', (_name, source, expected) => {
    expect(jsonPrettyText(source)).toBe(expected);
  });

  it.each([
    ['a trailing comma', '[1,]'],
    ['a trailing comma in an object', '{"a":1,}'],
    ['two documents', '{"a":1}\n{"b":2}'],
    ['a bare token', '{"size": <n>}'],
    ['a leading zero', '[01]'],
    ['a bare minus', '[-]'],
    ['a dot without digits', '[1.]'],
    ['an exponent without digits', '[1e]'],
    ['a single-quoted string', "{'a':1}"],
    ['an unknown escape', '["\\x41"]'],
    ['a short unicode escape', '["\\u00"]'],
    ['a raw line break in a string', '["a\nb"]'],
    ['an unterminated string', '["abc'],
    ['mismatched brackets', '{"a":[1}]'],
    ['a key that is not a string', '{a:1}'],
    ['a missing colon', '{"a" 1}'],
    ['a literal with a tail', '[truex]'],
    ['an unclosed container', '{"a":{}'],
    ['a closer too many', '[1]]'],
  ])('leaves %s as typed (null)', (_name, source) => {
    expect(jsonPrettyText(source)).toBeNull();
  });

  it('lays out ordinary values as the standard two-space printer does', () => {
    const values = [{ a: [1, { b: null, c: [true, false] }], d: 'x', e: {} }, [[], [[]], [{}]], { 'k"ey': 'v\\al' }];
    for (const value of values) expect(jsonPrettyText(JSON.stringify(value))).toBe(JSON.stringify(value, null, 2));
  });

  it('refuses, without exhausting the stack, a nesting whose pretty text would be too large', () => {
    const depth = 100_000;
    expect(jsonPrettyText('['.repeat(depth) + ']'.repeat(depth))).toBeNull();
    expect(jsonPrettyText('{"a":'.repeat(depth) + '1' + '}'.repeat(depth))).toBeNull();
    expect(jsonPrettyText('['.repeat(depth))).toBeNull();
  });

  it('prints a deep nesting that fits the limit', () => {
    const depth = 1000;
    const pretty = jsonPrettyText('['.repeat(depth) + ']'.repeat(depth));
    const lines = pretty?.split('\n') ?? [];
    expect(lines).toHaveLength(2 * depth - 1);
    expect(lines[depth - 1]).toBe(`${'  '.repeat(depth - 1)}[]`);
    expect(lines[2 * depth - 2]).toBe(']');
  });

  it('gives up at the limit', () => {
    expect(jsonPrettyText('[1,2]', 8)).toBeNull();
    expect(jsonPrettyText('[1,2]', 13)).toBe('[\n  1,\n  2\n]');
  });
});
