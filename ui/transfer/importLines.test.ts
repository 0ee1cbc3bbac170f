import { describe, expect, it } from 'vitest';
import { LineSplitter, type FileLine } from './importLines';

function splitAll(pieces: string[], max = 1000): FileLine[] {
  const splitter = new LineSplitter(max);
  return [...pieces.flatMap((piece) => splitter.push(piece)), ...splitter.end()];
}

describe('LineSplitter', () => {
  const text = 'first\r\nsecond é\n\nfourth 😀\r\nlast';
  const whole = splitAll([text]);

  it('numbers lines, drops CR before LF and keeps a last line without a break', () => {
    expect(whole).toEqual([
      { number: 1, text: 'first' },
      { number: 2, text: 'second é' },
      { number: 3, text: '' },
      { number: 4, text: 'fourth 😀' },
      { number: 5, text: 'last' },
    ]);
  });

  it('gives the same lines wherever the pieces are cut', () => {
    for (let cut = 0; cut <= text.length; cut++) {
      for (let second = cut; second <= text.length; second += 3) {
        expect(splitAll([text.slice(0, cut), text.slice(cut, second), text.slice(second)])).toEqual(whole);
      }
    }
  });

  it('drops a line beyond the limit while it arrives, and goes on after it', () => {
    const lines = splitAll(['short\n', 'x'.repeat(6), 'x'.repeat(6), '\nafter\n'], 10);
    expect(lines).toEqual([
      { number: 1, text: 'short' },
      { number: 2, text: null },
      { number: 3, text: 'after' },
    ]);
    expect(splitAll(['ok\n', 'y'.repeat(11)], 10)).toEqual([
      { number: 1, text: 'ok' },
      { number: 2, text: null },
    ]);
  });

  it('gives no line for an empty text or one ending with a break', () => {
    expect(splitAll([''])).toEqual([]);
    expect(splitAll(['a\n'])).toEqual([{ number: 1, text: 'a' }]);
  });
});
