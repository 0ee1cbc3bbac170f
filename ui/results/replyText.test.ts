import { describe, expect, it } from 'vitest';
import { indexLines, lineAt, textOfReply } from './replyText';

describe('textOfReply', () => {
  it.each([
    ['a _cat table', { data: 'green open notes 1 0\n', rawText: 'green open notes 1 0\n' }, 'green open notes 1 0\n'],
    ['a truncated JSON text', { data: '{"a":', rawText: '{"a":' }, '{"a":'],
    ['a JSON object', { data: { a: 1 }, rawText: '{"a":1}' }, null],
    ['a reply that is a JSON string', { data: 'abc', rawText: '"abc"' }, null],
    ['a JSON number', { data: 5, rawText: '5' }, null],
    ['an empty body', { data: null, rawText: '' }, null],
  ])('%s', (_name, reply, expected) => {
    expect(textOfReply(reply)).toBe(expected);
  });
});

describe('lines of a text', () => {
  const linesOf = (text: string, cap = 100) => {
    const lines = indexLines(text);
    return Array.from({ length: lines.count }, (_, i) => lineAt(text, lines, i, cap).text);
  };

  it.each([
    ['one line', 'abc', ['abc']],
    ['a final line feed ends the last line', 'a\nb\n', ['a', 'b']],
    ['empty lines stay', 'a\n\n\nb', ['a', '', '', 'b']],
    ['carriage returns before line feeds go', 'a\r\nb\r\n', ['a', 'b']],
    ['a lone line feed', '\n', ['']],
  ])('%s', (_name, text, expected) => {
    expect(linesOf(text)).toEqual(expected);
  });

  it('finds the longest line and cuts lines beyond the cap', () => {
    const text = 'short\n' + 'x'.repeat(12) + '\nmid-length';
    const lines = indexLines(text);
    expect([lines.longest, lines.longestLine]).toEqual([12, 1]);
    expect(lineAt(text, lines, 1, 5)).toEqual({ text: 'xxxxx', cut: true });
    expect(lineAt(text, lines, 0, 5)).toEqual({ text: 'short', cut: false });
  });

  it('indexes more lines than its first block holds', () => {
    const text = Array.from({ length: 5000 }, (_, i) => `line ${i}`).join('\n');
    const lines = indexLines(text);
    expect(lines.count).toBe(5000);
    expect(lineAt(text, lines, 4999, 100).text).toBe('line 4999');
    expect(lineAt(text, lines, 2048, 100).text).toBe('line 2048');
  });
});
