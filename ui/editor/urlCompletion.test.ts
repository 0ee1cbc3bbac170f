import { describe, expect, it } from 'vitest';
import { endpointsFor, MAX_NAME_OPTIONS, urlOptions, type UrlCompletionData } from './urlCompletion';

const data = (over: Partial<UrlCompletionData> = {}): UrlCompletionData => ({
  product: 'opensearch',
  major: 2,
  names: ['logs-1', 'logs-2', 'products'],
  variables: ['index', 'day'],
  ...over,
});

/** The labels offered with the caret at "|", and the text they replace. */
function offered(marked: string, over: Partial<UrlCompletionData> = {}) {
  const caret = marked.indexOf('|');
  const text = marked.replace('|', '');
  const found = urlOptions(text, caret, data(over));
  return found ? { replaces: text.slice(found.from, caret), labels: found.options.map((o) => o.label) } : null;
}

describe('urlOptions', () => {
  it.each([
    ['endpoint segments and names at the start', '_cl|', { replaces: '_cl', labels: ['_cluster'] }],
    ['catalog names where an index goes', 'lo|', { replaces: 'lo', labels: ['logs-1', 'logs-2'] }],
    ['sub-paths after an index', 'products/_se|', { replaces: '_se', labels: ['_search', '_settings'] }],
    ['sub-paths of _cat', '_cat/in|', { replaces: 'in', labels: ['indices'] }],
    ['query parameters of the endpoint written', '_cat/indices?|', { replaces: '', labels: expect.arrayContaining(['v', 'h', 's', 'format', 'pretty']) }],
    ['the parameter after "&"', '_cat/indices?v&fo|', { replaces: 'fo', labels: ['format'] }],
    ['variable tokens after "<"', '<i|', { replaces: '<i', labels: ['<index>'] }],
    ['a token stands where an index goes', '<index>/_cou|', { replaces: '_cou', labels: ['_count'] }],
  ])('%s', (_name, marked, expected) => {
    expect(offered(marked)).toEqual(expected);
  });

  it.each([
    ['a word written in full', '_cat/indices|'],
    ['a parameter value', '_cat/indices?format=js|'],
    ['an unknown endpoint', '_nothing/x|'],
  ])('offers nothing for %s', (_name, marked) => {
    expect(offered(marked)).toBeNull();
  });

  it('follows the product and major version', () => {
    expect(offered('_cat/cluster_m|', { product: 'elasticsearch', major: 8 })).toBeNull();
    expect(offered('_cat/cluster_m|', { product: 'opensearch', major: 3 })?.labels).toEqual(['cluster_manager']);
    expect(offered('_pl|', { product: 'elasticsearch', major: 9 })).toBeNull();
    expect(offered('_qu|', { product: 'elasticsearch', major: 7 })).toBeNull();
    expect(offered('_qu|', { product: 'elasticsearch', major: 8 })?.labels).toEqual(['_query']);
    expect(endpointsFor(null, null).length).toBeGreaterThan(endpointsFor('opensearch', 2).length);
  });

  it('narrows a catalog of many names before offering a capped list', () => {
    const names = Array.from({ length: 50_000 }, (_, i) => `idx-${String(i).padStart(5, '0')}`);
    expect(offered('idx-4999|', { names })?.labels).toEqual(['idx-49990', 'idx-49991', 'idx-49992', 'idx-49993', 'idx-49994', 'idx-49995', 'idx-49996', 'idx-49997', 'idx-49998', 'idx-49999']);
    expect(offered('idx|', { names })?.labels).toHaveLength(MAX_NAME_OPTIONS);
  });
});
