import { describe, expect, it } from 'vitest';
import { urlForMessages } from './urlForMessages';

describe('urlForMessages', () => {
  it.each([
    ['http://elastic:S3cret@127.0.0.1:9200/_search', 'http://127.0.0.1:9200/_search'],
    ['https://user@host.example/', 'https://host.example/'],
    ['https://a:b@c@host.example:443?q=x@y', 'https://host.example:443?q=x@y'],
    ['http://host.example/path@with-at', 'http://host.example/path@with-at'],
    ['http://127.0.0.1:9200', 'http://127.0.0.1:9200'],
    ['not a url', 'not a url'],
  ])('%s', (url, shown) => {
    expect(urlForMessages(url)).toBe(shown);
  });
});
