import { describe, expect, it } from 'vitest';
import { bracketPairAtCaret, isInsideString } from './bracketPair';

describe('bracketPairAtCaret', () => {
  // The caret is where "|" stands; it is removed from the text before matching.
  it.each([
    ['caret before an opening brace', '|{"a":1}', [0, 6]],
    ['caret just after an opening brace', '{|"a":1}', [0, 6]],
    ['caret before a closing brace', '{"a":1|}', [0, 6]],
    ['caret just after a closing brace with nothing after', '{"a":1}|', null],
    ['brace inside a string is ignored', '|{"a":"}"}', [0, 8]],
    ['caret before a brace inside a string', '{"|}"}', null],
    ['escaped quote does not end the string', '|{"a\\"}":1}', [0, 9]],
    ['brackets of the other kind are not counted', '|[{]}]', [0, 2]],
    ['nested pairs match their own partner', '{"a":|[1,[2]]}', [5, 11]],
    ['closing bracket finds the innermost open one', '{[1,[2]|]}', [1, 7]],
    ['unbalanced opener has no partner', '|{"a":{1}', null],
    ['unmatched closer has no partner', '1]|]', null],
    ['caret before a bracket preferred over the opener before it', '[|{}]', [1, 2]],
    ['caret at the end of the text', '{}|', null],
  ])('%s', (_name, marked, expected) => {
    const caret = marked.indexOf('|');
    expect(bracketPairAtCaret(marked.replace('|', ''), caret)).toEqual(expected);
  });

  it('reads string state without quadratic work on a long text', () => {
    const text = `{${'"k":"v",'.repeat(200_000)}"z":[1]}`;
    expect(isInsideString(text, text.length - 3)).toBe(false);
    expect(bracketPairAtCaret(text, text.length - 1)).toEqual([0, text.length - 1]);
  });
});
