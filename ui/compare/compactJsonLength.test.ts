import { describe, expect, it } from 'vitest';
import { compactJsonLengthAtLeast } from './compactJsonLength';

const compactLength = (text: string) => JSON.stringify(JSON.parse(text)).length;

describe('compactJsonLengthAtLeast', () => {
  it.each([
    ['pretty-printed object', JSON.stringify({ a: [1, 2, { b: 'c d' }], e: null, f: true }, null, 4)],
    ['whitespace inside strings is kept', '{ "a b" :\n\t"  x  " }'],
    ['quotes and backslashes escaped in strings', '["say \\"hi\\"", "C:\\\\dir", "line\\nbreak"]'],
    ['unicode escapes become one character', '["\\u00e9t\\u00e9", "\\/path"]'],
    ['numbers written longer than needed', '[1.0, 1.50, 1e2, 100e-2, 0.000001, -0, -0.0, 2E+00, 12345678901234567890]'],
    ['integers too large to be written in full', '[1000000000000000000000, 123456789012345678901234567890]'],
    ['non-ASCII text', '{"name": "Zürich 大阪"}'],
    ['a bare string and a bare number', '"x"'],
  ])('never exceeds the compact text: %s', (_name, text) => {
    const bound = compactJsonLengthAtLeast(text);
    expect(bound).toBeLessThanOrEqual(compactLength(text));
    expect(bound).toBeGreaterThan(0);
  });

  it('is exact for text of strings without escapes, literals and integers, whatever its whitespace', () => {
    const text = JSON.stringify({ hits: [{ _id: 'a', _score: 15, price: -1234, tags: ['x', 'y z'], ok: false, n: null }] });
    expect(compactJsonLengthAtLeast(text)).toBe(text.length);
    const pretty = JSON.stringify(JSON.parse(text), null, 2);
    expect(compactJsonLengthAtLeast(pretty)).toBe(text.length);
  });

  it('stops counting soon after the bound passes what is enough', () => {
    const text = JSON.stringify(Array.from({ length: 10000 }, (_, i) => `item ${i}`));
    const bound = compactJsonLengthAtLeast(text, 1000);
    expect(bound).toBeGreaterThan(1000);
    expect(bound).toBeLessThan(1100);
  });
});
