import { Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { bracketPartner, caretPairInLines, foldRangeOfLine, jsonLineTokens } from './jsonLines';

const doc = (text: string) => Text.of(text.split('\n'));
const LIMIT = 1000;
const LONGEST = 200;
const partnerIn = (d: Text) => (at: number) => bracketPartner(d, at, LIMIT, LONGEST);

describe('jsonLineTokens', () => {
  /** The line with each token shown as kind(text). */
  const shown = (line: string) => jsonLineTokens(line).map((t) => `${t.kind}(${line.slice(t.from, t.to)})`);

  it.each([
    ['a key, a string and literals', '  "a": "b", "n": -1.5e3, "t": true, "z": null', ['key("a")', 'string("b")', 'key("n")', 'literal(-1.5e3)', 'key("t")', 'literal(true)', 'key("z")', 'literal(null)']],
    ['an escaped quote stays inside the string', '"a\\"b" : "c\\\\"', ['key("a\\"b")', 'string("c\\\\")']],
    ['brackets and colons inside strings are text', '["{:}", "]"]', ['string("{:}")', 'string("]")']],
    ['an unclosed string runs to the line end', '"key": "never closed, {', ['key("key")', 'string("never closed, {)']],
    ['words that only start like literals are not literals', 'nullable trueish 12abc', []],
  ])('%s', (_name, line, expected) => {
    expect(shown(line)).toEqual(expected);
  });
});

describe('bracket partners read from lines', () => {
  const text = ['{', '  "a": [1, "]", {"b": "}"}],', '  "c": {', '    "d": "\\"{"', '  }', '}'].join('\n');
  const d = doc(text);
  const at = (needle: string, nth = 0) => {
    let from = -1;
    for (let i = 0; i <= nth; i++) from = text.indexOf(needle, from + 1);
    return from;
  };

  it.each([
    ['the outer brace, across lines', at('{'), text.length - 1],
    ['back from the last brace', text.length - 1, at('{')],
    ['an array whose strings hold brackets', at('['), at('],')],
    ['an object on one line', at('{"b"'), at('}]')],
    ['past a brace in a string after an escaped quote', at('{', 2), at('  }') + 2],
    ['a brace in a string after an escaped quote has none', at('{', 3), null],
    ['a bracket inside a string has none', at('"]"') + 1, null],
    ['a position without a bracket has none', at('"a"'), null],
  ])('%s', (_name, position, expected) => {
    expect(bracketPartner(d, position, LIMIT, LONGEST)).toBe(expected);
  });

  it('stops at the limit and at lines longer than it reads', () => {
    const far = doc(`[\n${'1,\n'.repeat(600)}1\n]`);
    expect(bracketPartner(far, 0, LIMIT, LONGEST)).toBeNull();
    expect(bracketPartner(far, 0, 10_000, LONGEST)).toBe(far.length - 1);
    const long = doc(`[\n"${'x'.repeat(300)}"\n]`);
    expect(bracketPartner(long, 0, LIMIT, LONGEST)).toBeNull();
  });

  it('pairs at the caret as the whole-text reading does', () => {
    // The caret before a bracket, or just after an opening one.
    expect(caretPairInLines(d, at('['), partnerIn(d))).toEqual([at('['), at('],')]);
    expect(caretPairInLines(d, at('[') + 1, partnerIn(d))).toEqual([at('['), at('],')]);
    expect(caretPairInLines(d, at('],') + 1, partnerIn(d))).toBeNull();
  });

  it('folds a line from its first opener that a later line closes', () => {
    expect(foldRangeOfLine(d, d.line(1).from, LONGEST, partnerIn(d))).toEqual({ from: 1, to: text.length - 1 });
    // The array closes on its own line: nothing to fold.
    expect(foldRangeOfLine(d, d.line(2).from, LONGEST, partnerIn(d))).toBeNull();
    expect(foldRangeOfLine(d, d.line(3).from, LONGEST, partnerIn(d))).toEqual({ from: at('{', 2) + 1, to: at('  }') + 2 });
  });
});
