import { describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { setupStoreTest } from '../test/mountWithApp';
import { useConnectionStore } from '../servers/useConnectionStore';
import { loadHistory, type ConstructorHistoryEntry } from '../history/queryHistory';
import { i18n } from '../i18n/i18n';
import { createDefaultFilterRow } from './queryModel';
import { useClusterDataStore } from './useClusterDataStore';
import { readColumnsPreference } from '../results/resultsView';
import { pageCount, useConstructorStore } from './useConstructorStore';

const HOST = 'http://127.0.0.1:9200';
type Handler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;

const catalog = { products: { aliases: { catalog: {} } }, customers: { aliases: {} } };
const productsMapping = {
  products: { mappings: { properties: { name: { type: 'text' }, in_stock: { type: 'boolean' }, variants: { type: 'nested', properties: { color: { type: 'keyword' } } } } } },
};
const reply = (total: unknown, count = 2) => ({ took: 1, hits: { total, hits: Array.from({ length: count }, (_, i) => ({ _id: `d${i}` })) } });

function clusterHandler(search: Handler = () => jsonResponse(200, reply({ value: 25, relation: 'eq' }))): Handler {
  return (req) => {
    if (req.url.endsWith('/_alias')) return jsonResponse(200, catalog);
    if (req.url.endsWith('/_mapping')) return jsonResponse(200, req.url.includes('/products/') ? productsMapping : {});
    return search(req);
  };
}

async function setup(handler: Handler = clusterHandler(), initial: Record<string, unknown> = {}) {
  const http = createMemoryHttp(handler);
  const storage = createMemoryStorage(initial);
  setupStoreTest(createMemoryPlatformContext({ http, storage }));
  const connection = useConnectionStore();
  connection.host = HOST;
  connection.status = 'connected';
  const clusterData = useClusterDataStore();
  await clusterData.loadIndexes();
  const store = useConstructorStore();
  const searches = () => http.requests.filter((r) => r.url.endsWith('/_search'));
  return { http, storage, connection, clusterData, store, searches };
}

function gated() {
  const waiting: Array<(r: HttpResponse) => void> = [];
  return { waiting, handler: (() => new Promise<HttpResponse>((resolve) => waiting.push(resolve))) as Handler };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('constructor store: index and form', () => {
  it('starts with a fresh query under its own state slot, leaving Object alone', async () => {
    const { store } = await setup();
    expect(store.query).toEqual({ index: '', size: 10, page: 1, parts: [], sourceFields: [], sort: [] });
    expect(store.$state.query).toBe(store.query);
    expect(Object.hasOwn(Object, 'query')).toBe(false);
  });

  it('loads the mapping when the index names a catalog entry, not for expressions, and clears it for a blank index', async () => {
    const { store, clusterData, http } = await setup();
    store.query.page = 4;
    store.query.index = 'prod';
    expect(store.query.page).toBe(1);
    store.query.index = 'products*';
    store.query.index = 'products';
    await flush();
    expect(http.requests.filter((r) => r.url.endsWith('_mapping')).map((r) => r.url)).toEqual([`${HOST}/products/_mapping`]);
    expect(clusterData.loadedMappingFor).toBe('products');
    store.query.index = '  ';
    expect(clusterData.loadedMappingFor).toBeNull();
  });

  it('setIndex picks, hides the list and loads; clearIndex empties the form and results', async () => {
    const { store, clusterData } = await setup();
    store.onIndexFocus();
    store.setIndex('catalog');
    expect(store.$state).toMatchObject({ showIndexVariants: false });
    expect(store.indexExists).toBe(true);
    expect(store.canShowIndexes).toBe(false);
    await flush();
    expect(clusterData.loadedMappingFor).toBe('catalog');
    store.addFilter();
    store.addSourceField('name');
    store.addSort();
    await store.search();
    store.showQueryPreview = true;
    store.clearIndex();
    expect(store.query).toMatchObject({ index: '', parts: [], sourceFields: [], sort: [], page: 1 });
    expect(store.$state).toMatchObject({ showIndexVariants: true, showQueryPreview: false, searchHits: [], resultData: undefined, resultsTotal: null });
    expect(clusterData.fieldsMap).toEqual([]);
  });

  it('filters the catalog by the index text', async () => {
    const { store } = await setup();
    store.query.index = 'cat';
    expect(store.filteredIndexes).toEqual([{ name: 'products', aliases: ['catalog'] }]);
    expect(store.filteredAliases).toEqual([{ name: 'catalog', indexes: [] }]);
  });

  it('edits of rows and fields reset the page; source field edits follow their rules', async () => {
    const { store } = await setup();
    const edits: Array<[string, () => void, string[]]> = [
      ['add a', () => store.addSourceField(' a '), ['a']],
      ['add a again', () => store.addSourceField('a'), ['a']],
      ['add blank', () => store.addSourceField('  '), ['a']],
      ['add b, c', () => (store.addSourceField('b'), store.addSourceField('c')), ['a', 'b', 'c']],
      ['replace 1 by x', () => store.replaceSourceField(1, ' x '), ['a', 'x', 'c']],
      ['replace 1 by c removes it', () => store.replaceSourceField(1, 'c'), ['a', 'c']],
      ['replace outside', () => store.replaceSourceField(5, 'z'), ['a', 'c']],
      ['remove 0', () => store.removeSourceField(0), ['c']],
      ['clear', () => store.clearSourceFields(), []],
    ];
    for (const [name, edit, expected] of edits) {
      store.query.page = 3;
      edit();
      expect(store.query.sourceFields, name).toEqual(expected);
    }
    for (const edit of [store.addFilter, () => store.removeFilter(0), store.clearFilters, store.onPartsChanged, store.onSourceFieldsChanged]) {
      store.query.page = 3;
      edit();
      expect(store.query.page).toBe(1);
    }
    store.query.page = 3;
    store.query.size = 50;
    expect(store.query.page).toBe(3);
  });

  it('gives new rows the only mapping type there is', async () => {
    const { store, clusterData } = await setup();
    clusterData.indexTypes = ['doc'];
    store.addFilter();
    clusterData.indexTypes = ['a', 'b'];
    store.addFilter();
    expect(store.query.parts.map((r) => r.type)).toEqual(['doc', undefined]);
  });
});

describe('constructor store: search', () => {
  it('posts the compact body, keeps the reply and hands the query to history with page 1', async () => {
    const { store, searches, storage } = await setup();
    store.setIndex('products');
    store.addFilter();
    Object.assign(store.query.parts[0], { field: 'variants.color', value: 'red' });
    store.addSourceField('name');
    store.query.page = 2;
    await store.search();
    const [request] = searches();
    expect(request).toMatchObject({ method: 'POST', url: `${HOST}/products/_search`, headers: { 'Content-Type': 'application/json' } });
    expect(request.body).toBe(
      '{"query":{"bool":{"must":[{"nested":{"path":"variants","query":{"match":{"variants.color":"red"}}}}]}},"size":10,"from":10,"_source":["name"]}',
    );
    expect(store.$state).toMatchObject({ searching: false, resultsTotal: 25, resultErrorKey: null, resultErrorDetail: null });
    expect(store.searchHits).toHaveLength(2);
    expect(store.totalPages).toBe(3);
    i18n.global.locale.value = 'de';
    expect(store.resultsTime).toMatch(/^\d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d$/);
    i18n.global.locale.value = 'en';
    expect(store.resultsTime).toMatch(/^\d\d?\/\d\d?\/\d{4}, \d\d?:\d\d:\d\d [AP]M$/);
    const [entry] = (await loadHistory(storage, HOST)) as ConstructorHistoryEntry[];
    expect(entry).toMatchObject({ type: 'constructor', index: 'products', size: 10, page: 1, sourceFields: ['name'] });
    expect(entry.parts[0]).toMatchObject({ field: 'variants.color', nestedPath: 'variants' });
  });

  it('sends the sort rows, keeps them in history, and "sort on the cluster" replaces them and searches again', async () => {
    const { store, searches, storage } = await setup();
    store.setIndex('products');
    store.addSort();
    store.addSort();
    Object.assign(store.query.sort[0], { field: 'price', order: 'desc', missing: '_last' });
    Object.assign(store.query.sort[1], { field: 'name.raw' });
    store.query.page = 2;
    store.onSortChanged();
    expect(store.query.page).toBe(1);
    await store.search();
    expect(JSON.parse(searches()[0].body as string).sort).toEqual([{ price: { order: 'desc', missing: '_last' } }, { 'name.raw': { order: 'asc' } }]);
    expect(store.queryPreviewCurl).toContain('"missing": "_last"');
    const [entry] = (await loadHistory(storage, HOST)) as ConstructorHistoryEntry[];
    expect(entry.sort).toEqual([{ field: 'price', order: 'desc', missing: '_last' }, { field: 'name.raw', order: 'asc', missing: '' }]);

    store.removeSort(0);
    expect(store.query.sort.map((row) => row.field)).toEqual(['name.raw']);
    await store.sortOnCluster('created', 'desc');
    expect(store.query.sort).toEqual([{ field: 'created', order: 'desc', missing: '' }]);
    expect(JSON.parse(searches()[1].body as string).sort).toEqual([{ created: { order: 'desc' } }]);
  });

  it.each<[string, () => HttpResponse | Promise<HttpResponse>, string | null, string | null]>([
    ['a 400 with an error object', () => jsonResponse(400, { error: { type: 'parsing_exception', reason: "unknown query [x]" }, status: 400 }), null,
      '{\n  "error": {\n    "type": "parsing_exception",\n    "reason": "unknown query [x]"\n  },\n  "status": 400\n}'],
    ['a 502 with an HTML page', () => ({ ok: false, status: 502, data: '<h1>Bad Gateway</h1>', rawText: '<h1>Bad Gateway</h1>' }), null, '<h1>Bad Gateway</h1>'],
    ['a 500 without body', () => ({ ok: false, status: 500, data: null, rawText: '' }), null, 'HTTP 500'],
    ['an ok reply that is not JSON', () => ({ ok: true, status: 200, data: 'hello', rawText: 'hello' }), 'constructor.searchFailed', 'Invalid cluster response'],
    ['an ok reply that is a JSON list', () => jsonResponse(200, [1]), 'constructor.searchFailed', 'Invalid cluster response'],
    ['a cluster that went away', () => Promise.reject(new Error('Failed to connect to 127.0.0.1 port 9200')), 'constructor.searchFailed', 'Failed to connect to 127.0.0.1 port 9200'],
    ['an exception without text', () => Promise.reject(new Error('')), 'constructor.searchFailed', null],
  ])('reports %s and clears the previous results', async (_name, failing, key, detail) => {
    let fail = false;
    const { store, storage } = await setup(clusterHandler(() => (fail ? failing() : jsonResponse(200, reply(3)))));
    store.setIndex('products');
    await store.search();
    fail = true;
    store.query.size = 20;
    await store.search();
    expect(store.$state).toMatchObject({ resultErrorKey: key, resultErrorDetail: detail, searchHits: [], resultData: undefined, resultsTotal: null, searching: false });
    expect(store.query).toMatchObject({ index: 'products', size: 20 });
    expect(await loadHistory(storage, HOST)).toHaveLength(1);
  });

  it('sends and remembers the form as it was at the click, though it is edited while the mapping loads', async () => {
    const mappings: Array<(r: HttpResponse) => void> = [];
    const { store, searches, storage } = await setup((req) =>
      req.url.endsWith('/_mapping') ? new Promise<HttpResponse>((resolve) => mappings.push(resolve)) : clusterHandler()(req),
    );
    store.query.index = 'products';
    store.addFilter();
    Object.assign(store.query.parts[0], { field: 'name', value: 'red' });
    const searched = store.search();
    await flush();
    expect(searches()).toHaveLength(0);
    store.query.parts[0].value = 'blue';
    store.addFilter();
    store.query.size = 50;
    store.addSourceField('sku');
    store.query.index = 'customers';
    for (const answer of mappings) answer(jsonResponse(200, productsMapping));
    await searched;
    expect(searches().map((r) => [r.url, r.body])).toEqual([
      [`${HOST}/products/_search`, '{"query":{"bool":{"must":[{"match":{"name":"red"}}]}},"size":10,"from":0}'],
    ]);
    const [entry] = (await loadHistory(storage, HOST)) as ConstructorHistoryEntry[];
    expect(entry).toMatchObject({ index: 'products', size: 10, sourceFields: [] });
    expect(entry.parts.map((row) => row.value)).toEqual(['red']);
    expect(store.query).toMatchObject({ index: 'customers', size: 50, sourceFields: ['sku'] });
  });

  it('without connection or index sets the error, sends nothing and keeps the previous results', async () => {
    const { store, connection, searches } = await setup();
    store.setIndex('products');
    await store.search();
    connection.status = 'error';
    await store.search();
    expect(store.$state).toMatchObject({ resultErrorKey: 'connection.notConnected', resultErrorDetail: null, resultsTotal: 25 });
    connection.status = 'connected';
    store.query.index = ' ';
    await store.search();
    expect(store.resultErrorKey).toBe('constructor.selectIndex');
    expect(searches()).toHaveLength(1);
  });

  it('reports a history write that fails as a failed search and drops the results', async () => {
    const { store, storage } = await setup();
    vi.spyOn(storage, 'set').mockRejectedValueOnce(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    store.setIndex('products');
    await store.search();
    expect(store.$state).toMatchObject({ resultErrorKey: 'constructor.searchFailed', resultErrorDetail: 'The quota has been exceeded.', searchHits: [], resultsTotal: null });
  });

  it('shows the newest search when an older reply arrives later, and keeps searching until it ends', async () => {
    const { waiting, handler } = gated();
    const { store } = await setup(clusterHandler(handler));
    store.setIndex('products');
    await flush();
    const first = store.search();
    await flush();
    const second = store.changePage(1);
    await flush();
    expect(waiting).toHaveLength(2);
    waiting[0](jsonResponse(200, reply(99, 1)));
    await first;
    expect(store.searching).toBe(true);
    expect(store.resultsTotal).toBeNull();
    waiting[1](jsonResponse(200, reply(7, 2)));
    await second;
    expect(store.$state).toMatchObject({ searching: false, resultsTotal: 7 });

    const third = store.search();
    await flush();
    store.clearResults();
    waiting[2](jsonResponse(500, { error: 'late' }));
    await third;
    expect(store.$state).toMatchObject({ resultErrorDetail: null, resultsTotal: null, searching: false });
  });

  it('pages within the known total and without limit before a total is known', async () => {
    const { store, searches } = await setup(clusterHandler(() => jsonResponse(200, reply(25))));
    store.setIndex('products');
    await store.changePage(-1);
    expect(searches()).toHaveLength(0);
    await store.changePage(1);
    expect(store.query.page).toBe(2);
    await store.changePage(1);
    await store.changePage(1);
    expect(store.query.page).toBe(3);
    expect(searches().map((r) => JSON.parse(r.body!).from)).toEqual([10, 20]);
  });

  it('moves past a total of 0', async () => {
    const { store, searches } = await setup(clusterHandler(() => jsonResponse(200, reply(0, 0))));
    store.setIndex('products');
    await store.search();
    await store.changePage(1);
    expect(store.query.page).toBe(2);
    expect(searches()).toHaveLength(2);
  });
});

describe('constructor store: history, preview and columns', () => {
  it('restores an entry over row defaults, clears results and resets the page through the index watcher', async () => {
    const { store } = await setup();
    store.setIndex('customers');
    await store.search();
    store.showQueryPreview = true;
    store.restoreFromHistory({
      type: 'constructor',
      index: 'products',
      size: 5,
      page: 3,
      parts: [{ field: 'variants.color', value: 'red', nestedPath: 'variants' } as never],
      sourceFields: [' name', 'name'],
      sort: [{ field: 'price', order: 'desc', missing: 'bogus' } as never],
    });
    expect(store.query).toMatchObject({ index: 'products', size: 5, page: 1, sourceFields: ['name'] });
    expect(store.query.sort).toEqual([{ field: 'price', order: 'desc', missing: '' }]);
    expect(store.query.parts).toEqual([{ ...createDefaultFilterRow(), type: undefined, field: 'variants.color', value: 'red', nestedPath: 'variants' }].map(({ type: _t, ...r }) => r));
    expect(store.$state).toMatchObject({ showQueryPreview: false, resultsTotal: null, searchHits: [] });
  });

  it('previews the command for the current host with nested paths resolved, without editing the rows', async () => {
    const { store } = await setup();
    store.setIndex('products');
    await flush();
    store.addFilter();
    store.query.parts[0].field = "variants.color";
    store.query.parts[0].value = "it's";
    expect(store.queryPreviewCurl).toContain(`curl -sS -X POST "${HOST}/products/_search"`);
    expect(store.queryPreviewCurl).toContain('"path": "variants"');
    expect(store.queryPreviewCurl).toContain("it'\\''s");
  });

  it('sets nested paths of rows when the field list arrives', async () => {
    const { store } = await setup();
    store.addFilter();
    store.query.parts[0].field = 'variants.color';
    store.setIndex('products');
    await flush();
    await nextTick();
    expect(store.query.parts[0].nestedPath).toBe('variants');
  });

  it.each<[unknown, number]>([
    [2, 2],
    [3, 3],
    ['3px', 3],
    [' 2', 2],
    [4, 1],
    [2.5, 1],
    ['x', 1],
    [null, 1],
  ])('reads the stored column count %j as %s', (stored, expected) => {
    expect(readColumnsPreference(stored)).toBe(expected);
  });

  it('stores the column count and keeps it on screen when storing fails', async () => {
    const { store, storage } = await setup(undefined, { results_columns: '2' });
    await store.loadResultsColumns();
    expect(store.resultsColumns).toBe(2);
    await store.setResultsColumns(3);
    expect(await storage.get('results_columns')).toBe(3);
    vi.spyOn(storage, 'set').mockRejectedValueOnce(new Error('full'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await store.setResultsColumns(1);
    warn.mockRestore();
    expect(store.resultsColumns).toBe(1);
  });

  it.each<[number | null, number, number]>([
    [null, 10, 0],
    [0, 10, 0],
    [25, 10, 3],
    [20, 10, 2],
    [25, 0, 0],
    [25, -5, 0],
  ])('pageCount(%s, %s) is %s', (total, size, expected) => {
    expect(pageCount(total, size)).toBe(expected);
  });

  it('collapses every hit, toggles one and expands all', async () => {
    const { store } = await setup();
    store.setIndex('products');
    await store.search();
    store.collapseAllResults();
    expect(store.collapsedResults).toEqual({ 0: true, 1: true });
    store.toggleResultCollapsed(1);
    expect(store.collapsedResults).toEqual({ 0: true, 1: false });
    store.expandAllResults();
    expect(store.collapsedResults).toEqual({});
  });
});
