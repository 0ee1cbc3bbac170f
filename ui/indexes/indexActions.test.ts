import { describe, expect, it } from 'vitest';
import { aliasRequest, createIndexRequest } from './indexActions';

describe('createIndexRequest', () => {
  const form = { name: 'ixview-a', shards: '2', replicas: '0', body: '' };
  it.each([
    [{}, '{"settings":{"index":{"number_of_shards":2,"number_of_replicas":0}}}'],
    [{ shards: '', replicas: '' }, undefined],
    [{ body: '{"mappings":{"properties":{"t":{"type":"keyword"}}}}' }, '{"mappings":{"properties":{"t":{"type":"keyword"}}},"settings":{"index":{"number_of_shards":2,"number_of_replicas":0}}}'],
    // The fields win over the same settings in the body, in either spelling; other settings stay.
    [{ body: '{"settings":{"number_of_shards":5,"refresh_interval":"5s","index":{"number_of_replicas":3}}}' }, '{"settings":{"refresh_interval":"5s","index":{"number_of_shards":2,"number_of_replicas":0}}}'],
  ])('%j gives the body %j', (change, body) => {
    const plan = createIndexRequest({ ...form, ...change });
    expect(plan).toEqual({ ok: true, request: { method: 'PUT', path: 'ixview-a', body } });
  });

  it.each([
    [{ name: '' }, 'name'],
    [{ name: 'Upper' }, 'name'],
    [{ name: 'a b' }, 'name'],
    [{ name: 'logs-*' }, 'name'],
    [{ name: '_all' }, 'name'],
    [{ name: 'a/b' }, 'name'],
    [{ shards: '0' }, 'shards'],
    [{ shards: 'two' }, 'shards'],
    [{ replicas: '-1' }, 'replicas'],
    [{ body: '{' }, 'body'],
    [{ body: '[1]' }, 'body'],
    [{ body: 'null' }, 'body'],
    [{ body: '{"settings":"x"}' }, 'body'],
  ])('%j is refused for its %s', (change, problem) => {
    expect(createIndexRequest({ ...form, ...change })).toEqual({ ok: false, problem });
  });
});

describe('aliasRequest', () => {
  it.each([
    [{ kind: 'add', alias: 'cur', index: 'a' }, [{ add: { index: 'a', alias: 'cur' } }]],
    [{ kind: 'remove', alias: 'cur', index: 'a' }, [{ remove: { index: 'a', alias: 'cur' } }]],
    // A move is one request: the alias never points at both or at neither.
    [{ kind: 'move', alias: 'cur', from: 'a', to: 'b' }, [{ remove: { index: 'a', alias: 'cur' } }, { add: { index: 'b', alias: 'cur' } }]],
  ] as const)('%j', (change, actions) => {
    const request = aliasRequest(change);
    expect(request?.method).toBe('POST');
    expect(request?.path).toBe('_aliases');
    expect(JSON.parse(request!.body!)).toEqual({ actions });
  });

  it.each([
    [{ kind: 'add', alias: '', index: 'a' }],
    [{ kind: 'add', alias: 'x', index: '*' }],
    [{ kind: 'remove', alias: '*', index: 'a' }],
    [{ kind: 'move', alias: 'x', from: 'a', to: 'a' }],
    [{ kind: 'move', alias: 'x', from: 'a', to: '' }],
  ] as const)('sends nothing for %j', (change) => {
    expect(aliasRequest(change)).toBeNull();
  });
});
