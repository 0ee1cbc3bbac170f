// Which running clusters the matrix lists, and which of them take the heavy cases.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { clusterMatrix, needModules } from '../lib/index.js';

const ALL = {
  ZT_OS_URL: 'http://127.0.0.1:9200',
  ZT_BASIC_URL: 'http://127.0.0.1:9281',
  ZT_APIKEY_URL: 'http://127.0.0.1:9282',
  ZT_OS3_URL: 'http://127.0.0.1:9201',
  ZT_ES_URL: 'http://127.0.0.1:9210',
  ZT_OPENSEARCH3_URL: 'http://127.0.0.1:9220',
  ZT_OPENSEARCH3_BASIC_URL: 'http://127.0.0.1:9221',
  ZT_OPENSEARCH3_APIKEY_URL: 'http://127.0.0.1:9222',
  ZT_ELASTICSEARCH8_URL: 'http://127.0.0.1:9230',
  ZT_ELASTICSEARCH8_BASIC_URL: 'http://127.0.0.1:9231',
  ZT_ELASTICSEARCH8_APIKEY_URL: 'http://127.0.0.1:9232',
  ZT_ELASTICSEARCH9_URL: 'http://127.0.0.1:9240',
  ZT_ELASTICSEARCH9_BASIC_URL: 'http://127.0.0.1:9241',
  ZT_ELASTICSEARCH9_APIKEY_URL: 'http://127.0.0.1:9242',
};

const summary = (env: NodeJS.ProcessEnv) =>
  clusterMatrix(env).map((c) => `${c.id}${c.perProduct ? '*' : ''} ${c.url} ${c.basicUrl ?? '-'} ${c.apiKeyUrl ?? '-'}`);

describe('cluster matrix', () => {
  test('lists the running clusters; the newest major of each product takes the heavy cases', () => {
    const cases: Array<[string, NodeJS.ProcessEnv, string[]]> = [
      ['everything', ALL, [
        'opensearch-2 http://127.0.0.1:9200 http://127.0.0.1:9281 http://127.0.0.1:9282',
        'opensearch-3* http://127.0.0.1:9220 http://127.0.0.1:9221 http://127.0.0.1:9222',
        'elasticsearch-7 http://127.0.0.1:9210 - -',
        'elasticsearch-8 http://127.0.0.1:9230 http://127.0.0.1:9231 http://127.0.0.1:9232',
        'elasticsearch-9* http://127.0.0.1:9240 http://127.0.0.1:9241 http://127.0.0.1:9242',
      ]],
      ['without the newer lines', { ZT_OS_URL: ALL.ZT_OS_URL, ZT_ES_URL: ALL.ZT_ES_URL, ZT_OS3_URL: ALL.ZT_OS3_URL }, [
        'opensearch-2* http://127.0.0.1:9200 - -',
        'elasticsearch-7* http://127.0.0.1:9210 - -',
      ]],
      ['only one product; empty values count as absent', { ZT_OPENSEARCH3_URL: 'http://127.0.0.1:9220/', ZT_ES_URL: '' }, [
        'opensearch-3* http://127.0.0.1:9220 - -',
      ]],
      ['nothing running', {}, []],
    ];
    for (const [name, env, expected] of cases) assert.deepEqual(summary(env), expected, name);
  });

  test('a malformed address is an error, not a silently skipped cluster', () => {
    for (const value of ['127.0.0.1:9200', 'ftp://127.0.0.1:9200', 'http://127.0.0.1:9200/path', 'not a url']) {
      assert.throws(() => clusterMatrix({ ZT_OS_URL: value }), /ZT_OS_URL/, value);
    }
  });

  test('a case that needs a module the node lacks is skipped with a reason naming it', () => {
    const byId = new Map(clusterMatrix(ALL).map((c) => [c.id, c]));
    const cases: Array<[string, Parameters<typeof needModules>[1][], false | RegExp]> = [
      ['opensearch-3', ['lang-painless', 'aggregations', 'analysis-common'], false],
      ['elasticsearch-7', ['aggregations'], false],
      ['elasticsearch-7', ['lang-painless'], /^elasticsearch-7 runs without the lang-painless module /],
      ['elasticsearch-9', [], false],
      ['elasticsearch-9', ['aggregations', 'analysis-common'], /^elasticsearch-9 runs without the aggregations, analysis-common modules /],
    ];
    for (const [id, modules, expected] of cases) {
      const reason = needModules(byId.get(id)!, ...modules);
      if (expected === false) assert.equal(reason, false, `${id} ${modules}`);
      else assert.match(String(reason), expected, `${id} ${modules}`);
    }
  });
});
