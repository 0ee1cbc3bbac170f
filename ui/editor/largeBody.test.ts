import { foldable, syntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { bracketPartners, partnerOf } from './bracketPartners';
import { bracketPartner } from './jsonLines';
import { bodyJsonSupport, isLargeMode, LARGE_BODY_CHARS, PARSED_AGAIN_BELOW } from './largeBody';

/** A pretty-printed object of about `length` characters. */
function body(length: number): string {
  const lines: string[] = [];
  for (let i = 0, size = 4; size < length; i++) {
    const line = `  "k${i}": [${i}, "v"],`;
    lines.push(line);
    size += line.length + 1;
  }
  return `{\n  "obj": {\n    "x": 1\n  },\n${lines.join('\n')}\n  "end": 1\n}`;
}

const withBody = (text: string) => EditorState.create({ doc: text, extensions: bodyJsonSupport(text.length) });
const resized = (state: EditorState, length: number) => state.update({ changes: { from: 0, to: state.doc.length, insert: body(length) } }).state;

describe('the body parsed or read by lines', () => {
  it('switches at its size, without going back and forth just below it', () => {
    let state = withBody(body(1000));
    expect(isLargeMode(state)).toBe(false);
    expect(syntaxTree(state).length).toBeGreaterThan(0);
    state = resized(state, LARGE_BODY_CHARS + 10);
    expect(isLargeMode(state)).toBe(true);
    expect(syntaxTree(state).length).toBe(0);
    // Folds come from the lines then.
    const line = state.doc.line(2);
    expect(foldable(state, line.from, line.to)).toEqual({ from: line.to, to: state.doc.toString().indexOf('  },') + 2 });
    state = resized(state, PARSED_AGAIN_BELOW + 1000);
    expect(isLargeMode(state)).toBe(true);
    state = resized(state, PARSED_AGAIN_BELOW - 1000);
    expect(isLargeMode(state)).toBe(false);
    expect(syntaxTree(state).length).toBeGreaterThan(0);
  });

  it('starts large with a large text', () => {
    expect(isLargeMode(withBody(body(LARGE_BODY_CHARS + 10)))).toBe(true);
  });
});

describe('kept bracket partners', () => {
  const text = '[\n  "a",\n  {"b": 1}\n]';
  const start = () => {
    const state = EditorState.create({ doc: text, extensions: bracketPartners });
    expect(partnerOf(state, 0)).toBe(text.length - 1);
    return state;
  };

  it.each([
    ['text typed inside a string moves the pair', { from: 4, insert: 'xyz' }],
    ['text typed before the bracket moves it', { from: 0, insert: '  ' }],
    ['a bracket typed is read again', { from: 1, insert: '[' }],
    ['a quote typed is read again', { from: 3, insert: '"' }],
    ['a closing bracket deleted is read again', { from: text.length - 1, to: text.length }],
    ['a backslash typed before a quote is read again', { from: 5, insert: '\\' }],
  ])('%s', (_name, change) => {
    const state = start().update({ changes: change }).state;
    for (let at = 0; at < state.doc.length; at++) {
      expect(partnerOf(state, at), `at ${at}`).toBe(bracketPartner(state.doc, at, 1000, 1000));
    }
  });
});
