import { describe, expect, it } from 'vitest';
import { isJsonText, memberKey, objectMembers } from './importJsonScan';

describe('isJsonText', () => {
  it.each([
    ['{}', true],
    [' {"a": [1, -0.5e+3, true, false, null, "x\\u00e9\\n"]} ', true],
    ['[[[[{"a":{"b":[]}}]]]]', true],
    ['12345678901234567890123', true],
    ['"é"', true],
    ['', false],
    ['{', false],
    ['{"a":1,}', false],
    ['[1,]', false],
    ['{"a" 1}', false],
    ['{a:1}', false],
    ['{"a":01}', false],
    ['{"a":1.}', false],
    ['{"a":.5}', false],
    ['{"a":"\\x"}', false],
    ['{"a":"\\u12"}', false],
    ['{"a":"tab\there"}', false],
    ['{"a":tru}', false],
    ['{"a":1}}', false],
    ['{"a":1} {"b":2}', false],
    ['[1 2]', false],
    ['{"a":[}', false],
    ['{"a":{]}', false],
  ])('%s → %s', (text, valid) => {
    expect(isJsonText(text)).toBe(valid);
  });

  it('reads a long string full of escapes in one go', () => {
    expect(isJsonText(`{"s":"${'a\\n\\u00e9'.repeat(200_000)}"}`)).toBe(true);
    expect(isJsonText(`{"s":"${'a\\n'.repeat(200_000)}\\q"}`)).toBe(false);
  });

  it('follows deep nesting without running out of stack', () => {
    const depth = 50_000;
    expect(isJsonText('['.repeat(depth) + ']'.repeat(depth))).toBe(true);
    expect(isJsonText('['.repeat(depth) + ']'.repeat(depth - 1))).toBe(false);
  });
});

describe('objectMembers', () => {
  it('gives each member as written: big integers, repeated keys and escaped keys stay', () => {
    const text = '{"n": 123456789012345678901234567890, "n":1.0e2, "\\u005fid":"x", "o":{"a":[1,{"b":"}"}]}}';
    const members = objectMembers(text)!;
    expect(members.map((member) => [memberKey(member), text.slice(member.start, member.end), member.opener])).toEqual([
      ['n', '123456789012345678901234567890', '1'],
      ['n', '1.0e2', '1'],
      ['_id', '"x"', '"'],
      ['o', '{"a":[1,{"b":"}"}]}', '{'],
    ]);
  });

  it.each(['[1]', '"text"', '{"a":1', '{"a":1} x', '{"a":1,}', '{,}'])('is null for %s', (text) => {
    expect(objectMembers(text)).toBeNull();
  });
});
