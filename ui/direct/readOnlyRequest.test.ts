import { describe, expect, it } from 'vitest';
import { emptyDirectRequest, type DirectRequest } from './directRequest';
import { isReadOnlyRequest } from './readOnlyRequest';

const request = (method: string, url: string, fields: Partial<DirectRequest> = {}): DirectRequest => ({
  ...emptyDirectRequest(),
  direct_query_type: method,
  direct_url: url,
  ...fields,
});

describe('isReadOnlyRequest', () => {
  it.each([
    // Methods, as stored: only GET and HEAD read whatever the path.
    ['GET', '_cluster/health', true],
    ['head', 'products', true],
    [' get ', 'x/_doc/1', true],
    ['PUT', 'products/_search', false],
    [' PUT', 'x', false],
    ['delete', 'products/_search', false],
    ['DELETE', '_search', false],
    ['PATCH', '_search', false],
    ['', '_search', false],
    // POST to read endpoints, with targets, query strings and slashes.
    ['POST', '_search', true],
    ['post', 'products/_search', true],
    ['POST', '/products/_search/', true],
    ['POST', 'products//_search', true],
    ['POST', 'products/_search?size=0&q=a/_doc', true],
    ['POST', 'a,b-*,-c/_search#frag', true],
    ['POST', '_all/_search', true],
    ['POST', 'logs/doc/_search', true],
    ['POST', 'products/_search/template', true],
    ['POST', '_msearch', true],
    ['POST', 'x/_msearch/template', true],
    ['POST', 'products/_count', true],
    ['POST', '_mget', true],
    ['POST', 'x/_field_caps?fields=*', true],
    ['POST', 'x/_validate/query?explain', true],
    ['POST', 'x/_explain/1', true],
    ['POST', 'x/doc/1/_explain', true],
    ['POST', 'x/_terms_enum', true],
    ['POST', '_rank_eval', true],
    ['POST', '_plugins/_ppl', true],
    ['POST', '_query?format=txt', true],
    ['POST', '%5Fsearch', true],
    // Search contexts are opened and closed by name; closing every context of the cluster is not.
    ['POST', 'products/_pit?keep_alive=1m', true],
    ['POST', 'products/_search/point_in_time?keep_alive=1m', true],
    ['POST', '_search/scroll', true],
    ['DELETE', '_pit', true],
    ['DELETE', '/_search/point_in_time', true],
    ['DELETE', '_search/scroll', true],
    ['DELETE', '_search/point_in_time/_all', false],
    ['DELETE', '_search/scroll/_all', false],
    ['DELETE', 'products/_pit', false],
    ['POST', 'x/_doc/_pit', false],
    // Writes, and read names in the wrong place.
    ['POST', 'ux-test/_doc', false],
    ['POST', 'ux-test/_doc?refresh=true', false],
    ['POST', 'my_search_idx/_doc', false],
    ['POST', 'my_search_idx', false],
    ['POST', 'x/_doc/_search', false],
    ['POST', 'x/_create/_count', false],
    ['POST', 'x/_update/_mget', false],
    ['POST', '_doc/_search', false],
    ['POST', 'x/_search/_doc', false],
    ['POST', 'x/_delete_by_query', false],
    ['POST', 'x/%5Fdelete_by_query', false],
    ['POST', 'x/_update_by_query?q=_search', false],
    ['POST', '_bulk', false],
    ['POST', 'x/_bulk?pipeline=_search', false],
    ['POST', '_reindex', false],
    ['POST', '_aliases', false],
    ['POST', 'x/_close', false],
    ['POST', 'x/_doc/..%2F_search', false],
    ['POST', 'x/_doc/y/../../_search', false],
    ['POST', 'a/b/c/_search', false],
    ['POST', '_SEARCH', false],
    ['POST', 'x/_explain', false],
    ['POST', 'x/_explain/1/_update', false],
    ['POST', 'x/_search%2F..%2F_doc', false],
    ['POST', '%E0%A4%A', false],
    ['POST', '', false],
    ['POST', '_sql/close', false],
  ])('%s %s → %s', (method, url, expected) => {
    expect(isReadOnlyRequest(request(method, url))).toBe(expected);
  });

  it.each([
    ['a SELECT', '_plugins/_sql', '{"query":"  select * from x"}', true],
    ['SHOW on the old plugin path', '_opendistro/_sql?format=csv', '{"query":"SHOW TABLES LIKE %"}', true],
    ['a DELETE statement', '_plugins/_sql', '{"query":"DELETE FROM x WHERE a = 1"}', false],
    ['a statement behind a comment', '_sql', '{"query":"/* x */ SELECT 1"}', false],
    ['no statement', '_sql', '{"cursor":"abc"}', false],
    ['no body', '_sql', '', false],
    ['a body that is not JSON', '_sql', 'SELECT 1', false],
  ])('SQL: %s', (_name, url, body, expected) => {
    expect(isReadOnlyRequest(request('POST', url, { direct_query: body }))).toBe(expected);
  });

  it('judges the path as it will be sent, with its variables substituted', () => {
    const vars = (value: string) => ({ direct_query_variables: [{ name: 'op', value }] });
    expect(isReadOnlyRequest(request('POST', 'x/<op>', vars('_search')))).toBe(true);
    expect(isReadOnlyRequest(request('POST', 'x/<op>', vars('_delete_by_query')))).toBe(false);
    expect(isReadOnlyRequest(request('POST', '<index>/_search', { direct_index: 'x/_doc', direct_query_variables: [{ name: 'index', value: '' }] }))).toBe(false);
  });
});
