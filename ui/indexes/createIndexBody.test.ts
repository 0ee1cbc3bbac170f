import { describe, expect, it } from 'vitest';
import { createIndexBody, type IndexCounts } from './createIndexBody';

const both: IndexCounts = { shards: '2', replicas: '0' };

describe('createIndexBody', () => {
  it.each<[string, string, IndexCounts, string | undefined]>([
    ['no body and no counts: nothing', ' ', { shards: null, replicas: null }, undefined],
    ['no body', '', both, '{"settings":{"index":{"number_of_shards":2,"number_of_replicas":0}}}'],
    ['one count', '{}', { shards: null, replicas: '3' }, '{"settings":{"index":{"number_of_replicas":3}}}'],
    ['no counts: the body as written', '{ "a" : 1e400 }', { shards: null, replicas: null }, '{ "a" : 1e400 }'],
    [
      'a big integer and a huge number stay as written',
      '{"mappings":{"_meta":{"id":12345678901234567890,"max":1e400,"tiny":-0.000000000000000000001}}}',
      both,
      '{"mappings":{"_meta":{"id":12345678901234567890,"max":1e400,"tiny":-0.000000000000000000001}},"settings":{"index":{"number_of_shards":2,"number_of_replicas":0}}}',
    ],
    [
      'repeated keys outside the counts all stay, in order',
      '{"mappings":{"properties":{"a":{"type":"keyword"},"a":{"type":"long"}}},"settings":{"refresh_interval":"1s","refresh_interval":"5s"}}',
      both,
      '{"mappings":{"properties":{"a":{"type":"keyword"},"a":{"type":"long"}}},"settings":{"refresh_interval":"1s","refresh_interval":"5s","index":{"number_of_shards":2,"number_of_replicas":0}}}',
    ],
    [
      'the counts replace the same settings in either spelling, in every settings, and go into the last index',
      '{"settings":{"index.number_of_shards":9,"index":{"number_of_replicas":8,"codec":"best_compression"}},"settings":{"number_of_replicas":7,"index":{"number_of_shards":6},"index":{"number_of_shards":5}}}',
      both,
      '{"settings":{"index":{"codec":"best_compression"}},"settings":{"index":{},"index":{"number_of_shards":2,"number_of_replicas":0}}}',
    ],
    [
      'only the given count is replaced',
      '{"settings":{"number_of_shards":4,"number_of_replicas":4}}',
      { shards: null, replicas: '1' },
      '{"settings":{"number_of_shards":4,"index":{"number_of_replicas":1}}}',
    ],
    [
      'the layout of the text stays around what changes',
      '{\n  "settings": {\n    "number_of_shards": 4,\n    "analysis": {"analyzer": {}}\n  },\n  "mappings": {}\n}\n',
      both,
      '{\n  "settings": {\n    "analysis": {"analyzer": {}},"index":{"number_of_shards":2,"number_of_replicas":0}\n  },\n  "mappings": {}\n}\n',
    ],
    ['escaped keys are read as the cluster reads them', '{"settin\\u0067s":{"number_of_shards":4}}', { shards: '1', replicas: null }, '{"settin\\u0067s":{"index":{"number_of_shards":1}}}'],
  ])('%s', (_, body, counts, expected) => {
    expect(createIndexBody(body, counts)).toBe(expected);
  });

  it.each([
    ['not JSON', '{"settings":'],
    ['not an object', '[{"settings":{}}]'],
    ['settings that are not an object', '{"settings":[1]}'],
    ['an index setting that is not an object', '{"settings":{"index":"x"}}'],
  ])('refuses a body that is %s', (_, body) => {
    expect(createIndexBody(body, both)).toBeNull();
  });

  it('keeps very deep nesting elsewhere in the body without running out of stack', () => {
    const deep = `${'['.repeat(200_000)}${']'.repeat(200_000)}`;
    const body = `{"mappings":{"_meta":{"deep":${deep}}}}`;
    expect(createIndexBody(body, { shards: '1', replicas: null })).toBe(`{"mappings":{"_meta":{"deep":${deep}}},"settings":{"index":{"number_of_shards":1}}}`);
  });
});
