import { describe, expect, it } from 'vitest';
import { patchHighlightLayer } from './highlightLayer';
import { bracketPairAtCaret, findTokens, highlightRuns, isInsideString } from './variableHighlight';

describe('findTokens', () => {
  it.each([
    ['<a>/<b_c>', ['a', 'b_c']],
    ['<a b>', []],
    ['<<a>>', ['a']],
    ['<>', []],
    ['<a-b.c>', ['a-b.c']],
    ['<a\n>', []],
  ])('%j', (text, names) => {
    expect(findTokens(text).map((t) => t.name)).toEqual(names);
  });
});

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

describe('highlightRuns', () => {
  const known = new Set(['idx']);
  it.each([
    ['known and unknown tokens', '<idx>/<foo>', null, [['<idx>', 'known'], ['/', null], ['<foo>', 'unknown']]],
    ['adjacent tokens of one kind form one run', '<idx><idx>', null, [['<idx><idx>', 'known']]],
    ['a spaced name is not coloured', '<a b>', null, [['<a b>', null]]],
    ['bracket pair marked, each line its own plain run', '{\n "a": 1\n}', [0, 10], [['{', 'bracket'], ['\n', null], [' "a": 1\n', null], ['}', 'bracket']]],
    ['a bracket inside a token keeps the token mark', '<a{>', [2, 2], [['<a{>', 'unknown']]],
    ['adjacent brackets form one run', '{}', [0, 1], [['{}', 'bracket']]],
  ])('%s', (_name, text, pair, expected) => {
    expect(highlightRuns(text, known, pair as [number, number] | null).map((r) => [r.text, r.mark])).toEqual(expected);
  });
});

describe('patchHighlightLayer', () => {
  it('keeps untouched lines as the same nodes and shows the new text', () => {
    const layer = document.createElement('pre');
    const text = (s: string) => highlightRuns(s, new Set(['x']), null);
    patchHighlightLayer(layer, text('line 1\nline <x>\nline 3\n'));
    const nodes = Array.from(layer.childNodes);
    const [first, last] = [nodes[0], nodes[nodes.length - 1]];
    patchHighlightLayer(layer, text('line 1\nline <x> <y>\nline 3\n'));
    expect(layer.textContent).toBe('line 1\nline <x> <y>\nline 3\n');
    expect(layer.childNodes[0]).toBe(first);
    expect(layer.childNodes[layer.childNodes.length - 1]).toBe(last);
    expect(layer.querySelector('.vaq-direct-var--unknown')?.textContent).toBe('<y>');
    patchHighlightLayer(layer, text('<x>'));
    expect(layer.innerHTML).toBe('<span class="vaq-direct-var vaq-direct-var--known">&lt;x&gt;</span>');
  });
});
