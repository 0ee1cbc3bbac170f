import { describe, expect, it } from 'vitest';
import { countText, sizeText } from './sizeText';

describe('sizeText', () => {
  it.each([
    [null, ''],
    [-1, ''],
    [Number.NaN, ''],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1024 * 1024 - 1, '1.0 MB'],
    [5 * 1024 ** 3, '5.0 GB'],
    [3.25 * 1024 ** 4, '3.3 TB'],
    [2 * 1024 ** 6, '2048.0 PB'],
  ])('%s bytes is %j', (bytes, expected) => {
    expect(sizeText(bytes)).toBe(expected);
  });
});

describe('countText', () => {
  it.each([
    [null, 'en', ''],
    [1234567, 'en', '1,234,567'],
    [1234567, 'de', '1.234.567'],
    [12, 'no-such-locale-!!', '12'],
  ])('%s in %s is %j', (count, locale, expected) => {
    expect(countText(count, locale)).toBe(expected);
  });
});
