import { describe, expect, it } from 'vitest';
import { jsonOutline } from './jsonOutline';

function parses(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

describe('jsonOutline', () => {
  // Whether a text is one JSON value is decided as JSON.parse decides it.
  it.each([
    '{}',
    ' { } ',
    '[]',
    '[ ]',
    '[1,[2,{}],"x"]',
    '{"a":[1,2],"b":{"c":null},"d":true,"e":false}',
    '"\\u00e9\\n"',
    '-0.5e+10',
    '{"a":1,}',
    '{,}',
    '{"a"}',
    '{"a" 1}',
    '{"a":1 "b":2}',
    '[1,]',
    '[,1]',
    '[1 2]',
    '[1}',
    '{"a":1]',
    '{"a":1}}',
    '{"a":1} x',
    '01',
    '1.',
    '.5',
    '+1',
    '"\\x"',
    '"\t"',
    'nul',
    '',
    '{"a":{"b":[}}',
  ])('%j', (text) => {
    expect(jsonOutline(text) !== null).toBe(parses(text));
  });

  it('gives each object member its decoded key, where it starts and where its value lies, repeated keys included', () => {
    const text = '{"a": 1, "\\u0062":{"c":[]} ,"a":"x"}';
    const root = jsonOutline(text)!;
    expect(root.members!.map((m) => [m.key, text.slice(m.start, m.value.end)])).toEqual([
      ['a', '"a": 1'],
      ['b', '"\\u0062":{"c":[]}'],
      ['a', '"a":"x"'],
    ]);
    const inner = root.members![1].value;
    expect(inner.members!.map((m) => [m.key, text.slice(m.value.start, m.value.end), m.value.members])).toEqual([['c', '[]', null]]);
  });
});
