import { describe, expect, it } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { createMemoryHttp, jsonResponse } from '../platform/memoryPlatform';
import { createIndexFieldsCache, RETRY_AFTER_MS } from './indexFieldsCache';

const HOST = 'http://127.0.0.1:9200';
const mapping = { logs: { mappings: { properties: { msg: { type: 'text' }, at: { type: 'date' }, user: { properties: { id: { type: 'keyword' } } } } } } };

describe('index fields cache', () => {
  it('reads an index once however often it is asked, and keeps the fields sorted with their types', async () => {
    const http = createMemoryHttp(() => jsonResponse(200, mapping));
    const cache = createIndexFieldsCache(() => http);
    for (let i = 0; i < 5; i++) expect(cache.fieldsOf(HOST, 'logs')).toEqual([]);
    await flushPromises();
    expect(cache.fieldsOf(HOST, 'logs')).toEqual([
      { name: 'at', type: 'date' },
      { name: 'msg', type: 'text' },
      { name: 'user.id', type: 'keyword' },
    ]);
    expect(http.requests.map((r) => r.url)).toEqual([`${HOST}/logs/_mapping`]);
  });

  it.each([['_cat'], [''], ['<index>'], ['a b']])('never asks for %j', (index) => {
    const http = createMemoryHttp(() => jsonResponse(200, mapping));
    expect(createIndexFieldsCache(() => http).fieldsOf(HOST, index)).toEqual([]);
    expect(http.requests).toHaveLength(0);
  });

  it('asks again after a failed read only once the retry time has passed', async () => {
    let now = 1000;
    let fail = true;
    const http = createMemoryHttp(() => (fail ? Promise.reject(new Error('refused')) : jsonResponse(200, mapping)));
    const cache = createIndexFieldsCache(() => http, () => now);
    cache.fieldsOf(HOST, 'logs');
    await flushPromises();
    fail = false;
    now += RETRY_AFTER_MS - 1;
    expect(cache.fieldsOf(HOST, 'logs')).toEqual([]);
    expect(http.requests).toHaveLength(1);
    now += 1;
    cache.fieldsOf(HOST, 'logs');
    await flushPromises();
    expect(cache.fieldsOf(HOST, 'logs')).toHaveLength(3);
    expect(http.requests).toHaveLength(2);
  });
});
