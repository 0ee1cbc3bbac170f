import { describe, expect, it } from 'vitest';
import { readPastedRequest, shellWords } from './pastedRequest';

const HOST = 'http://127.0.0.1:9200';

describe('readPastedRequest', () => {
  it.each([
    ['a console line', 'GET _cat/indices?v', { method: 'GET', path: '_cat/indices?v', body: '', droppedHost: null }],
    ['a console block with its body on the next lines', 'POST /logs/_search\n{\n  "size": 1\n}\n', { method: 'POST', path: 'logs/_search', body: '{\n  "size": 1\n}', droppedHost: null }],
    ['a curl command with a body and no method', `curl -s -H 'Content-Type: application/json' localhost:9200/logs/_search -d '{"size":0}'`, { method: 'POST', path: 'logs/_search', body: '{"size":0}', droppedHost: null }],
    ['a curl command split over lines', `curl -sS -X PUT "http://127.0.0.1:9200/idx" \\\n  -H "Content-Type: application/json" \\\n  --data '{"a":"it'\\''s"}'`, { method: 'PUT', path: 'idx', body: `{"a":"it's"}`, droppedHost: null }],
    ['curl to another host: the host is dropped', 'curl -XDELETE https://prod.example:9243/old-*', { method: 'DELETE', path: 'old-*', body: '', droppedHost: 'https://prod.example:9243' }],
    ['a console line naming another host', 'GET http://10.0.0.5:9200/_cluster/health', { method: 'GET', path: '_cluster/health', body: '', droppedHost: 'http://10.0.0.5:9200' }],
  ])('%s', (_name, text, expected) => {
    expect(readPastedRequest(text, HOST)).toEqual(expected);
  });

  it.each([
    ['a plain path', 'logs/_search'],
    ['a method the view does not offer', 'PATCH x'],
    ['a lower-case word', 'get me the logs'],
    ['curl without an address', 'curl -s'],
    ['curl with an unclosed quote', `curl 'http://h/x`],
    ['curl with an unknown method', 'curl -X PATCH http://h/x'],
  ])('%s is pasted as text', (_name, text) => {
    expect(readPastedRequest(text, HOST)).toBeNull();
  });
});

describe('shellWords', () => {
  it.each([
    [`a 'b c' "d \\"e\\"" f\\ g`, ['a', 'b c', 'd "e"', 'f g']],
    [`x\\\ny`, ['xy']],
    [`''`, ['']],
  ])('%j', (line, words) => {
    expect(shellWords(line)).toEqual(words);
  });
});
