import { describe, expect, it } from 'vitest';
import { HighlightLayer, splitIntoBlocks } from './highlightLayer';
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
    ['known and unknown tokens', '<idx>/<foo>', [], [['<idx>', 'known'], ['/', null], ['<foo>', 'unknown']]],
    ['adjacent tokens of one kind form one run', '<idx><idx>', [], [['<idx><idx>', 'known']]],
    ['a spaced name is not coloured', '<a b>', [], [['<a b>', null]]],
    ['bracket pair marked, each line its own plain run', '{\n "a": 1\n}', [0, 10], [['{', 'bracket'], ['\n', null], [' "a": 1\n', null], ['}', 'bracket']]],
    ['a bracket inside a token keeps the token mark', '<a{>', [2], [['<a{>', 'unknown']]],
    ['adjacent brackets form one run', '{}', [0, 1], [['{}', 'bracket']]],
  ])('%s', (_name, text, pair, expected) => {
    expect(highlightRuns(text, known, pair).map((r) => [r.text, r.mark])).toEqual(expected);
  });
});

describe('HighlightLayer', () => {
  const blocksOf = (root: HTMLElement) => Array.from(root.children).filter((e) => !e.classList.contains('direct-var-field__tail'));
  const shownText = (root: HTMLElement) => blocksOf(root).map((e) => e.textContent).join('');

  it('cuts blocks after line breaks only', () => {
    expect(splitIntoBlocks('a\nb\nc', 2)).toEqual(['a\nb\n', 'c']);
    expect(splitIntoBlocks('\n\n\n', 2)).toEqual(['\n\n', '\n']);
    expect(splitIntoBlocks('', 2)).toEqual([]);
  });

  it('keeps untouched blocks as the same elements and recolours on a change of variables', () => {
    const root = document.createElement('pre');
    const layer = new HighlightLayer(root);
    const lines = Array.from({ length: 200 }, (_, i) => `line ${i} <x>\n`);
    layer.update(lines.join(''), new Set(['x']), null, false);
    const before = blocksOf(root);
    lines[100] = 'line 100 <x> <y>\n';
    layer.update(lines.join(''), new Set(['x']), null, false);
    const after = blocksOf(root);
    expect(after.filter((e, i) => e === before[i])).toHaveLength(before.length - 1);
    expect(root.querySelectorAll('.vaq-direct-var--unknown')).toHaveLength(1);
    layer.update(lines.join(''), new Set(), null, false);
    expect(root.querySelectorAll('.vaq-direct-var--known')).toHaveLength(0);
  });

  it('marks a bracket pair across blocks, and unmarks it', () => {
    const root = document.createElement('pre');
    const layer = new HighlightLayer(root);
    const text = `{\n${'  "a": 1,\n'.repeat(100)}  "z": 2\n}`;
    layer.update(text, new Set(), [0, text.length - 1], false);
    expect(Array.from(root.querySelectorAll('.vaq-bracket-match')).map((e) => e.textContent)).toEqual(['{', '}']);
    layer.update(text, new Set(), null, false);
    expect(root.querySelectorAll('.vaq-bracket-match')).toHaveLength(0);
  });

  it('shows exactly the text after any sequence of edits, with every block ending after a line break', () => {
    // A fixed pseudo-random sequence of inserts and deletes of text with and without line breaks.
    let seed = 7;
    const random = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
    const pieces = ['x', '\n', 'ab\ncd', '<v>', '\n\n', '{', '}'];
    const root = document.createElement('pre');
    const layer = new HighlightLayer(root);
    let text = Array.from({ length: 150 }, (_, i) => `row ${i}`).join('\n');
    for (let step = 0; step < 300; step++) {
      const at = random(text.length + 1);
      if (random(3) === 0) text = text.slice(0, at) + text.slice(at + random(60));
      else text = text.slice(0, at) + pieces[random(pieces.length)] + text.slice(at);
      layer.update(text, new Set(['v']), null, text.endsWith('\n'));
      expect(shownText(root)).toBe(text);
      expect(blocksOf(root).slice(0, -1).every((e) => e.textContent!.endsWith('\n'))).toBe(true);
    }
    layer.update('', new Set(), null, false);
    expect(root.textContent).toBe('\u200b');
  });
});
