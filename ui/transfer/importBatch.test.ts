import { describe, expect, it } from 'vitest';
import { BatchCollector, bulkBody, documentBytes, utf8Length } from './importBatch';
import type { ImportDocument } from './importDocuments';

function doc(line: number, source: string): ImportDocument {
  return { line, action: '{"index":{}}', source };
}

describe('utf8Length', () => {
  it.each(['', 'ascii', 'é', '€ and ß', '😀😀', 'a\ud800b', '\udc00', 'x\ud83d'])('%j is as long as TextEncoder makes it', (text) => {
    expect(utf8Length(text)).toBe(new TextEncoder().encode(text).length);
  });
});

describe('BatchCollector', () => {
  it('closes a batch before the document that would pass the byte limit', () => {
    const one = doc(1, '{"a":"xxxxxxxx"}');
    const size = documentBytes(one);
    const collector = new BatchCollector({ maxBytes: size * 2, maxDocuments: 100 });
    expect(collector.add(one)).toBeNull();
    expect(collector.add(doc(2, one.source))).toBeNull();
    expect(collector.full).toBe(true);
    expect(collector.add(doc(3, one.source))?.map((d) => d.line)).toEqual([1, 2]);
    expect(collector.take().map((d) => d.line)).toEqual([3]);
    expect(collector.size).toBe(0);
  });

  it('closes a batch at the document count, and sends an oversized document on its own', () => {
    const collector = new BatchCollector({ maxBytes: 40, maxDocuments: 2 });
    const batches = [doc(1, '{}'), doc(2, '{}'), doc(3, '{}'), doc(4, `{"a":"${'x'.repeat(100)}"}`), doc(5, '{}')]
      .map((d) => collector.add(d))
      .filter((batch) => batch !== null)
      .map((batch) => batch.map((d) => d.line));
    expect(batches).toEqual([[1, 2], [3], [4]]);
  });

  it('writes the body as action and source lines, each ending with a line break', () => {
    expect(bulkBody([doc(1, '{"a":1}'), { line: 2, action: '{"index":{"_id":"b"}}', source: '{}' }])).toBe('{"index":{}}\n{"a":1}\n{"index":{"_id":"b"}}\n{}\n');
  });
});
