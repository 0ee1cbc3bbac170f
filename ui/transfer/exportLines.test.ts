import { describe, expect, it } from 'vitest';
import { ndjsonOfReply, replyPlaces } from './replyHits';

const linesOf = (text: string) => {
  const bytes = new TextEncoder().encode(text);
  const places = replyPlaces(bytes);
  if (!places) throw new Error('The cluster answered without a list of hits');
  return new TextDecoder().decode(ndjsonOfReply(bytes, places.hits));
};

const reply = (hits: string) => `{"took":3,"hits":{"total":{"value":2,"relation":"eq"},"hits":[${hits}]}}`;

describe('the NDJSON lines of a reply', () => {
  it.each([
    ['a number beyond double precision', reply('{"_index":"a","_id":"1","_score":1,"_source":{"n":12345678901234567890}}'), '{"_index":"a","_id":"1","_source":{"n":12345678901234567890}}\n'],
    ['repeated keys in a source', reply('{"_index":"a","_id":"1","_source":{"k":1,"k":2}}'), '{"_index":"a","_id":"1","_source":{"k":1,"k":2}}\n'],
    ['escapes and text outside ASCII', reply('{"_index":"a","_id":"\\u00e9","_source":{"t":"line\\nbreak, \\"q\\" ü"}}'), '{"_index":"a","_id":"\\u00e9","_source":{"t":"line\\nbreak, \\"q\\" ü"}}\n'],
    ['a reply printed over several lines', '{\n "hits" : {\n  "hits" : [\n   {\n    "_index" : "a",\n    "_id" : "1",\n    "_source" : {\n     "x" : [1,\n 2]\n    }\n   }\n  ]\n }\n}', '{"_index":"a","_id":"1","_source":{      "x" : [1,  2]     }}\n'],
    ['a hit that is not an object, and one without a source', reply('7,{"_index":"a","_id":"2"}'), '{"_index":"a","_id":"2"}\n'],
    ['no hits', reply(''), ''],
  ])('writes %s as the cluster sent it', (_name, text, lines) => {
    expect(linesOf(text)).toBe(lines);
    for (const line of lines.split('\n').filter(Boolean)) expect(() => JSON.parse(line)).not.toThrow();
  });

  it.each([['not JSON', '{"hits":'], ['no list of hits', '{"hits":{"total":0}}']])('fails on a reply with %s', (_name, text) => {
    expect(replyPlaces(new TextEncoder().encode(text))).toBeNull();
  });
});
