import { describe, expect, it } from 'vitest';
import { markStringDiff, type TextSegment } from './highlight';

const render = (segs: TextSegment[]) => segs.map((s) => (s.equal ? s.text : `[${s.text}]`)).join('');

describe('markStringDiff', () => {
  it.each([
    ['identical texts', 'abc', 'abc', 'abc'],
    ['empty shown text', '', 'abc', ''],
    ['empty peer text', 'abc', '', '[abc]'],
    ['kitten against knitting marks only the e', 'kitten', 'knitting', 'kitt[e]n'],
    ['insertion in the shown text', 'abXYcd', 'abcd', 'ab[XY]cd'],
    ['nothing shared', 'abc', 'xyz', '[abc]'],
    ['surrogate pairs compare by code unit', '😀a', '😁a', '\ud83d[\ude00]a'],
  ])('%s', (_name, shown, peer, expected) => {
    expect(render(markStringDiff(shown, peer))).toBe(expected);
  });

  it('merges neighbouring segments of the same kind and keeps text order', () => {
    const segs = markStringDiff('aXbYc', 'abc');
    expect(segs).toEqual([
      { text: 'a', equal: true },
      { text: 'X', equal: false },
      { text: 'b', equal: true },
      { text: 'Y', equal: false },
      { text: 'c', equal: true },
    ]);
  });

  it('uses only the common prefix and suffix above a length product of 250000', () => {
    // 600 x 600: an LCS would find the shared "b"s in the middle; prefix/suffix does not.
    const shown = 'p'.repeat(100) + 'a'.repeat(200) + 'b'.repeat(100) + 'a'.repeat(100) + 's'.repeat(100);
    const peer = 'p'.repeat(100) + 'c'.repeat(200) + 'b'.repeat(100) + 'c'.repeat(100) + 's'.repeat(100);
    expect(shown.length * peer.length).toBe(360000);
    expect(markStringDiff(shown, peer)).toEqual([
      { text: 'p'.repeat(100), equal: true },
      { text: shown.slice(100, 500), equal: false },
      { text: 's'.repeat(100), equal: true },
    ]);
  });

  it('does not let the suffix reach into the prefix', () => {
    const shown = 'a'.repeat(600);
    const peer = 'a'.repeat(601);
    // All 600 shown characters are in the prefix; nothing is left to mark.
    expect(markStringDiff(shown, peer)).toEqual([{ text: shown, equal: true }]);
    const longer = 'a'.repeat(602);
    expect(render(markStringDiff(longer, 'a'.repeat(500)))).toBe('a'.repeat(500) + '[' + 'a'.repeat(102) + ']');
  });

  it('keeps the table at the limit exact (500 x 500)', () => {
    const shown = 'x' + 'm'.repeat(498) + 'y';
    const peer = 'z' + 'm'.repeat(498) + 'w';
    expect(render(markStringDiff(shown, peer))).toBe('[x]' + 'm'.repeat(498) + '[y]');
  });
});
