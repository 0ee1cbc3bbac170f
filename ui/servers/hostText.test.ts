import { describe, expect, it } from 'vitest';
import { joinHostPath, normalizeHost, splitUserInfo } from './hostText';

describe('normalizeHost', () => {
  it.each([
    ['', ''],
    ['   ', ''],
    ['localhost:9200', 'http://127.0.0.1:9200'],
    ['  localhost:9200/  ', 'http://127.0.0.1:9200'],
    ['HTTPS://Node1:9200///', 'HTTPS://Node1:9200'],
    ['http://localhost.lan', 'http://localhost.lan'],
    ['http://LOCALHOST', 'http://127.0.0.1'],
    ['HtTpS://LocalHost/path/', 'HtTpS://127.0.0.1/path'],
    ['localhost', 'http://127.0.0.1'],
    ['localhostx:9200', 'http://localhostx:9200'],
    ['ftp://localhost:21', 'ftp://localhost:21'],
    ['git+ssh://Host', 'git+ssh://Host'],
    ['9abc://x', 'http://9abc://x'],
    ['Es.Example.com:9200/Prefix?x=1', 'http://Es.Example.com:9200/Prefix?x=1'],
    ['http://user@localhost:9200', 'http://user@localhost:9200'],
  ])('%j -> %j', (input, expected) => {
    expect(normalizeHost(input)).toBe(expected);
  });

  it('is idempotent', () => {
    for (const text of ['localhost:9200/', 'HTTPS://Node1:9200///', 'es:9200']) {
      expect(normalizeHost(normalizeHost(text))).toBe(normalizeHost(text));
    }
  });
});

describe('joinHostPath', () => {
  it.each([
    ['localhost:9200', '_cat/indices', 'http://127.0.0.1:9200/_cat/indices'],
    ['http://es:9200/', '/_search', 'http://es:9200/_search'],
    ['http://es:9200', '//double', 'http://es:9200//double'],
    ['http://es:9200', '', 'http://es:9200/'],
    ['', 'x', '/x'],
  ])('%j + %j', (host, path, expected) => {
    expect(joinHostPath(host, path)).toBe(expected);
  });
});

describe('splitUserInfo', () => {
  it.each<[string, string, { username: string; password: string } | null]>([
    ['http://127.0.0.1:9281', 'http://127.0.0.1:9281', null],
    ['http://user:pass@127.0.0.1:9281', 'http://127.0.0.1:9281', { username: 'user', password: 'pass' }],
    ['user:pass@es:9200/', 'es:9200/', { username: 'user', password: 'pass' }],
    ['HTTPS://admin@Es:9200/prefix?x=1', 'HTTPS://Es:9200/prefix?x=1', { username: 'admin', password: '' }],
    ['http://u:p:w@es', 'http://es', { username: 'u', password: 'p:w' }],
    ['http://a%40b:p%3Aw%@es', 'http://es', { username: 'a@b', password: 'p%3Aw%' }],
    ['http://u:p@x@es:9200', 'http://es:9200', { username: 'u', password: 'p@x' }],
    ['  http://u:p@es  ', 'http://es', { username: 'u', password: 'p' }],
    ['http://es:9200/path/with@sign', 'http://es:9200/path/with@sign', null],
    ['es:9200?q=a@b', 'es:9200?q=a@b', null],
  ])('%j', (text, host, userInfo) => {
    expect(splitUserInfo(text)).toEqual({ host, userInfo });
  });
});
