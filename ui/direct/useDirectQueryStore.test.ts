import { afterEach, describe, expect, it, vi } from 'vitest';
import { createApp } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse, type MemoryStorage } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { setupStoreTest } from '../test/mountWithApp';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { loadHistory } from '../history/queryHistory';
import { useConnectionStore } from '../servers/useConnectionStore';
import { builtinTemplates } from './queryTemplates';
import { useDirectQueryStore } from './useDirectQueryStore';

type Handler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;
const HOST = 'http://127.0.0.1:9200';

function setup(handler: Handler = () => jsonResponse(200, { acknowledged: true }), options: { storage?: MemoryStorage; connected?: boolean } = {}) {
  const http = createMemoryHttp(handler);
  const storage = options.storage ?? createMemoryStorage();
  setupStoreTest(createMemoryPlatformContext({ http, storage }));
  const connection = useConnectionStore();
  connection.host = HOST;
  if (options.connected !== false) connection.status = 'connected';
  const loadIndexes = vi.spyOn(useClusterDataStore(), 'loadIndexes').mockResolvedValue();
  const store = useDirectQueryStore();
  return { http, storage, store, loadIndexes, connection };
}

/** Answers released by the test one at a time, in any order. */
function gated() {
  const waiting: Array<{ url: string; resolve: (r: HttpResponse) => void }> = [];
  const handler: Handler = (req) => new Promise((resolve) => waiting.push({ url: req.url, resolve }));
  return { handler, waiting };
}

const text = (status: number, rawText: string): HttpResponse => ({ ok: status >= 200 && status < 300, status, data: rawText, rawText });

afterEach(() => {
  vi.useRealTimers();
});

describe('exec refusals and failures', () => {
  const cases: Array<{
    name: string;
    connected?: boolean;
    edit: (q: ReturnType<typeof useDirectQueryStore>['query']) => void;
    handler?: Handler;
    key: string;
    detail: string | null;
    sent: number;
  }> = [
    { name: 'not connected', connected: false, edit: (q) => (q.direct_url = '_cat'), key: 'connection.notConnected', detail: null, sent: 0 },
    {
      name: 'a path of empty tokens, even for DELETE, without asking',
      edit: (q) => Object.assign(q, { direct_query_type: 'DELETE', direct_url: ' <index> ', direct_query_variables: [{ name: 'index', value: 'ignored' }] }),
      key: 'direct.urlRequired',
      detail: null,
      sent: 0,
    },
    { name: 'a GET whose body is not JSON', edit: (q) => Object.assign(q, { direct_query_type: 'GET', direct_url: 'x', direct_query: '{"a":' }), key: 'direct.invalidJson', detail: null, sent: 0 },
    { name: 'newline-delimited documents', edit: (q) => Object.assign(q, { direct_url: 'x', direct_query: '{}\n{}' }), key: 'direct.invalidJson', detail: null, sent: 0 },
    {
      name: 'a rejection with a JSON reply is shown pretty',
      edit: (q) => (q.direct_url = 'x'),
      handler: () => text(400, '{"error":{"type":"bad"},"status":400}'),
      key: 'direct.execFailed',
      detail: '{\n  "error": {\n    "type": "bad"\n  },\n  "status": 400\n}',
      sent: 1,
    },
    { name: 'a rejection with plain text keeps it', edit: (q) => (q.direct_url = 'x'), handler: () => text(502, 'Bad Gateway'), key: 'direct.execFailed', detail: 'Bad Gateway', sent: 1 },
    { name: 'a rejection with no body names the status', edit: (q) => (q.direct_url = 'x'), handler: () => text(404, ''), key: 'direct.execFailed', detail: 'HTTP 404', sent: 1 },
    { name: 'a rejection with blanks only has an empty detail', edit: (q) => (q.direct_url = 'x'), handler: () => text(500, ' \n'), key: 'direct.execFailed', detail: '', sent: 1 },
    {
      name: 'a transport error gives its message',
      edit: (q) => (q.direct_url = 'x'),
      handler: () => Promise.reject(new Error('Connection refused')),
      key: 'direct.execFailed',
      detail: 'Connection refused',
      sent: 1,
    },
  ];
  it.each(cases)('$name', async ({ connected, edit, handler, key, detail, sent }) => {
    const { store, http } = setup(handler, { connected });
    edit(store.query);
    const confirm = vi.fn(async () => true);
    await store.exec(confirm);
    expect(store.$state).toMatchObject({ resultErrorKey: key, resultErrorDetail: detail, resultData: null, resultTime: null, executing: false });
    expect(http.requests).toHaveLength(sent);
    if (key === 'direct.urlRequired') expect(confirm).not.toHaveBeenCalled();
  });

  it('turns a completed request into a failure when the history cannot be written', async () => {
    const storage = createMemoryStorage();
    storage.set = async () => {
      throw new Error('quota exceeded');
    };
    const { store, http } = setup(undefined, { storage });
    store.query.direct_url = 'x';
    await store.exec();
    expect(http.requests).toHaveLength(1);
    expect(store.$state).toMatchObject({ resultErrorKey: 'direct.execFailed', resultErrorDetail: 'quota exceeded', resultData: null });
  });

  it('refuses a DELETE on a read-only host with the reason, before asking about it', async () => {
    const { store, http, connection } = setup();
    connection.setReadOnlyHosts([HOST]);
    Object.assign(store.query, { direct_query_type: 'DELETE', direct_url: 'logs' });
    const confirm = vi.fn(async () => true);
    await store.exec(confirm);
    expect(confirm).not.toHaveBeenCalled();
    expect(http.requests).toEqual([]);
    expect(store.$state).toMatchObject({
      resultErrorKey: 'direct.execFailed',
      resultErrorDetail: `Not sent: «${HOST}» is read-only, and a DELETE request may change data`,
      executing: false,
    });
  });

  it('leaves the shown result when a DELETE is declined', async () => {
    const { store, http } = setup(() => jsonResponse(200, { first: true }));
    store.query.direct_url = 'x';
    await store.exec();
    store.query.direct_query_type = 'DELETE';
    await store.exec(async () => false);
    expect(http.requests).toHaveLength(1);
    expect(store.resultData).toEqual({ first: true });
  });
});

describe('exec success', () => {
  it('sends the substituted request, keeps the reply, reloads the catalog and records the request', async () => {
    const { store, http, storage, loadIndexes } = setup(() => jsonResponse(200, { hits: { hits: [] } }));
    Object.assign(store.query, {
      direct_query_type: 'POST',
      direct_index: 'logs',
      direct_url: '<index>/_search',
      direct_query: '{"size": <n>}',
      direct_query_variables: [
        { name: 'index', value: '' },
        { name: 'n', value: '5' },
      ],
    });
    await store.exec();
    expect(http.requests).toEqual([
      { url: `${HOST}/logs/_search`, method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"size": 5}', signal: expect.any(AbortSignal) },
    ]);
    expect(store.$state).toMatchObject({ resultData: { hits: { hits: [] } }, resultErrorKey: null, executing: false });
    expect(store.resultTime).toEqual(expect.any(String));
    expect(loadIndexes).toHaveBeenCalledTimes(1);
    expect(await loadHistory(storage, HOST)).toEqual([
      {
        type: 'direct',
        direct_query_type: 'POST',
        direct_index: 'logs',
        direct_url: '<index>/_search',
        direct_query: '{"size": <n>}',
        direct_query_variables: [
          { name: 'index', value: '' },
          { name: 'n', value: '5' },
        ],
      },
    ]);
  });

  it.each(['GET', 'HEAD', 'DELETE'])('drops the body of a %s, after checking it', async (method) => {
    const { store, http } = setup(() => text(200, ''));
    Object.assign(store.query, { direct_query_type: method, direct_url: 'x', direct_query: '{"a":1}' });
    await store.exec();
    expect(http.requests[0]).toEqual({ url: `${HOST}/x`, method, headers: {}, body: undefined, signal: expect.any(AbortSignal) });
  });

  it('keeps no data for an empty reply yet records the run', async () => {
    const { store, storage } = setup(() => text(200, ''));
    Object.assign(store.query, { direct_query_type: 'HEAD', direct_url: 'logs' });
    await store.exec();
    expect(store.$state).toMatchObject({ resultData: null, resultErrorKey: null });
    expect(store.resultTime).not.toBeNull();
    expect(await loadHistory(storage, HOST)).toHaveLength(1);
  });

  it('keeps a reply that is not JSON as text, and only such a reply', async () => {
    const replies = [
      text(200, 'green open logs'),
      { ok: true, status: 200, data: 'a JSON string', rawText: '"a JSON string"' },
      text(200, 'yellow open notes'),
      text(503, 'Service Unavailable'),
    ];
    const { store } = setup(() => replies.shift()!);
    store.query.direct_url = '_cat/indices';
    const shown = async () => {
      await store.exec();
      return [store.resultData, store.resultText];
    };
    expect(await shown()).toEqual(['green open logs', 'green open logs']);
    expect(await shown()).toEqual(['a JSON string', null]);
    expect(await shown()).toEqual(['yellow open notes', 'yellow open notes']);
    expect(await shown()).toEqual([null, null]);
  });
});

describe('overlapping runs', () => {
  it('keeps the newest run’s result when an earlier run answers last', async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    store.query.direct_url = 'first';
    const first = store.exec();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    store.query.direct_url = 'second';
    const second = store.exec();
    await vi.waitFor(() => expect(waiting).toHaveLength(2));
    waiting[1].resolve(jsonResponse(200, { from: 'second' }));
    await second;
    expect(store.executing).toBe(false);
    waiting[0].resolve(jsonResponse(500, { from: 'first' }));
    await first;
    expect(store.$state).toMatchObject({ resultData: { from: 'second' }, resultErrorKey: null, executing: false });
  });

  it('keeps a refusal that came after a run still outstanding', async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    store.query.direct_url = 'slow';
    const slow = store.exec();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    store.query.direct_url = '';
    await store.exec();
    waiting[0].resolve(jsonResponse(200, { from: 'slow' }));
    await slow;
    expect(store.$state).toMatchObject({ resultErrorKey: 'direct.urlRequired', resultData: null, executing: false });
  });

  it('does not let a run outstanding across clearResults show its answer, nor end a later run', async () => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    store.query.direct_url = 'old';
    const old = store.exec();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    store.clearResults();
    expect(store.executing).toBe(false);
    const fresh = store.exec();
    await vi.waitFor(() => expect(waiting).toHaveLength(2));
    waiting[0].resolve(jsonResponse(200, { from: 'old' }));
    await old;
    expect(store.$state).toMatchObject({ resultData: null, executing: true });
    waiting[1].resolve(jsonResponse(200, { from: 'fresh' }));
    await fresh;
    expect(store.$state).toMatchObject({ resultData: { from: 'fresh' }, executing: false });
  });
});

describe('a run outstanding when the request on screen is replaced', () => {
  it.each([
    ['a template is applied', (store: ReturnType<typeof useDirectQueryStore>) => store.applyTemplate(builtinTemplates()[1])],
    ['the cluster view opens an index with the Search template', (store: ReturnType<typeof useDirectQueryStore>) => void store.openIndexInDirectQuery('logs')],
    [
      'the cluster view opens an index into a request that uses it',
      (store: ReturnType<typeof useDirectQueryStore>) => {
        store.query.direct_query_variables.push({ name: 'index', value: '' });
        void store.openIndexInDirectQuery('logs');
      },
    ],
  ])('%s: the view is not busy any more and the old reply does not land', async (_n, replace) => {
    const { handler, waiting } = gated();
    const { store } = setup(handler);
    store.query.direct_url = '_cat/indices';
    const old = store.exec();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    replace(store);
    expect(store.executing).toBe(false);
    waiting[0].resolve(jsonResponse(200, { from: 'old' }));
    await old;
    expect(store.$state).toMatchObject({ executing: false, resultData: null, resultErrorKey: null, resultTime: null });
  });
});

describe('the DELETE question', () => {
  it('names the host and the full path that will be deleted', async () => {
    const { store, http } = setup();
    Object.assign(store.query, { direct_query_type: 'DELETE', direct_url: ' /<index>?timeout=5s', direct_index: 'logs-2024', direct_query_variables: [{ name: 'index', value: '' }] });
    const confirm = vi.fn(async () => true);
    await store.exec(confirm);
    expect(confirm).toHaveBeenCalledWith({ host: HOST, path: '/logs-2024?timeout=5s' });
    expect(http.requests.map((r) => [r.method, r.url])).toEqual([['DELETE', `${HOST}/logs-2024?timeout=5s`]]);
  });

  it.each([
    ['a template is applied', (s: ReturnType<typeof setup>) => s.store.applyTemplate(builtinTemplates()[0])],
    ['the results are cleared for another cluster', (s: ReturnType<typeof setup>) => s.store.clearResults()],
    ['the connection moves to another host', (s: ReturnType<typeof setup>) => (s.connection.host = 'http://other:9200')],
    ['the connection is lost', (s: ReturnType<typeof setup>) => (s.connection.status = 'idle')],
  ])('sends nothing when, while it is open, %s', async (_n, change) => {
    const s = setup();
    Object.assign(s.store.query, { direct_query_type: 'DELETE', direct_url: 'logs' });
    let answer: (yes: boolean) => void = () => {};
    const run = s.store.exec(() => new Promise<boolean>((resolve) => (answer = resolve)));
    change(s);
    answer(true);
    await run;
    expect(s.http.requests).toHaveLength(0);
    expect(s.store.executing).toBe(false);
  });
});

describe('execIfReadOnly', () => {
  it.each([
    ['GET', '_cat/indices', 1],
    ['POST', 'logs/_search', 1],
    ['POST', 'logs/_doc', 0],
    ['PUT', 'logs', 0],
    ['DELETE', 'logs', 0],
  ])('%s %s is sent %d times, and is left on screen', async (method, url, sent) => {
    const { store, http } = setup();
    Object.assign(store.query, { direct_query_type: method, direct_url: url, direct_query: '{}' });
    expect(await store.execIfReadOnly()).toBe(sent === 1);
    expect(http.requests).toHaveLength(sent);
    expect(store.query).toMatchObject({ direct_query_type: method, direct_url: url });
  });
});

describe('user templates', () => {
  it('saves new templates under repeated names, edits in place keeping the id, and deletes', async () => {
    const { store, storage } = setup();
    const now = vi.spyOn(Date, 'now');
    store.query.direct_url = 'a';
    now.mockReturnValue(1000);
    expect(await store.saveUserTemplate(' T ', 'new')).toBe(true);
    now.mockReturnValue(2000);
    expect(await store.saveUserTemplate('T', 'new')).toBe(true);
    expect(store.userTemplates.map((t) => [t.id, t.name])).toEqual([[1000, 'T'], [2000, 'T']]);
    expect(store.hasUserTemplateChanges).toBe(false);

    store.query.direct_query_variables.push({ name: 'v', value: '' });
    expect(store.hasUserTemplateChanges).toBe(true);
    now.mockReturnValue(3000);
    expect(await store.saveUserTemplate('T2', 'edit')).toBe(true);
    expect(store.userTemplates.map((t) => [t.id, t.name, t.query.direct_query_variables.length])).toEqual([[1000, 'T', 0], [2000, 'T2', 1]]);
    expect(store.$state).toMatchObject({ selectedTemplateId: 2000, selectedTemplateName: 'T2' });
    expect(store.hasUserTemplateChanges).toBe(false);
    // The snapshot is a copy: editing the request does not edit the saved template.
    store.query.direct_query_variables[0].value = 'x';
    expect(store.hasUserTemplateChanges).toBe(true);
    expect(store.userTemplates[1].query.direct_query_variables[0].value).toBe('');

    expect(await store.deleteActiveUserTemplate()).toBe(true);
    expect(store.$state).toMatchObject({ activeTemplate: null, selectedTemplateId: null, selectedTemplateName: null });
    expect((await storage.get('myQueryTemplates')) as unknown[]).toHaveLength(1);
    expect(await store.deleteActiveUserTemplate()).toBe(false);
    now.mockRestore();
  });

  it('refuses a blank name and changes nothing', async () => {
    const { store, storage } = setup();
    expect(await store.saveUserTemplate('   ', 'new')).toBe(false);
    expect(store.templatesStorageError).toBeNull();
    expect(storage.texts.has('myQueryTemplates')).toBe(false);
  });

  it('keeps list, active template and storage in agreement when a write fails', async () => {
    const storage = createMemoryStorage({ myQueryTemplates: [{ id: 1, name: 'kept', query: {} }] });
    const { store } = setup(undefined, { storage });
    await store.loadUserTemplates();
    store.applyTemplate(store.userTemplates[0]);
    storage.set = async () => {
      throw new Error('disk full');
    };
    expect(await store.saveUserTemplate('new one', 'new')).toBe(false);
    expect(store.templatesStorageError).toBe('disk full');
    expect(await store.deleteActiveUserTemplate()).toBe(false);
    expect(store.userTemplates.map((t) => t.name)).toEqual(['kept']);
    expect(store.selectedTemplateName).toBe('kept');
  });

  it('loads only the readable templates of a corrupt list, and none from a non-list', async () => {
    const storage = createMemoryStorage({ myQueryTemplates: [{ id: 1, name: 'a' }, 'junk', { name: '' }, { id: 2, name: 'b', query: { direct_query_variables: 'x' } }] });
    const { store } = setup(undefined, { storage });
    await store.loadUserTemplates();
    expect(store.userTemplates.map((t) => t.name)).toEqual(['a', 'b']);
    await storage.set('myQueryTemplates', { a: 1 });
    await store.loadUserTemplates();
    expect(store.userTemplates).toEqual([]);
  });
});

describe('applying and restoring', () => {
  it('applies a template as a copy, switches to the hidden editor and clears the result', async () => {
    const { store } = setup(() => jsonResponse(200, { a: 1 }));
    store.query.direct_url = 'x';
    await store.exec();
    const search = builtinTemplates()[0];
    store.applyTemplate(search);
    expect(store.$state).toMatchObject({ editorTab: 'hide', resultData: null, resultTime: null, selectedTemplateId: 0, selectedTemplateName: 'Search' });
    store.query.direct_query_variables[0].name = 'changed';
    expect(search.query.direct_query_variables[0].name).toBe('index');
    expect(store.defaultTemplates[0].query.direct_query_variables[0].name).toBe('index');
  });

  it.each([
    ['with variables the editor is hidden', [{ name: 'a', value: '1' }], 'hide'],
    ['without variables the editor is shown', [], 'editor'],
  ])('restores a history entry %s', (_n, variables, tab) => {
    const { store } = setup();
    store.applyTemplate(builtinTemplates()[1]);
    store.restoreFromHistory({ type: 'direct', direct_query_type: 'GET', direct_index: 'i', direct_url: 'u', direct_query: '', direct_query_variables: variables });
    expect(store.query).toEqual({ direct_query_type: 'GET', direct_index: 'i', direct_url: 'u', direct_query: '', direct_query_variables: variables });
    expect(store.$state).toMatchObject({ editorTab: tab, activeTemplate: null, selectedTemplateId: null });
  });

  it.each([
    ['an empty request gets the Search template', {}, '<index>/_search', 0],
    ['a request with <index> in its body keeps its own path', { direct_url: '_aliases', direct_query: '{"i":"<index>"}' }, '_aliases', null],
    ['a request with an index variable keeps its own path', { direct_url: 'x', direct_query_variables: [{ name: ' index ', value: '' }] }, 'x', null],
  ])('opens an index: %s', async (_n, fields, url, templateId) => {
    const { pinia } = setupStoreTest();
    const router = createRouter({ history: createMemoryHistory(), routes: ['constructor', 'direct'].map((name) => ({ path: `/${name}`, name, component: {} })) });
    await router.push('/constructor');
    createApp({}).use(pinia).use(router);
    const store = useDirectQueryStore();
    Object.assign(store.query, fields);
    await store.openIndexInDirectQuery('logs');
    expect(store.query.direct_url).toBe(url);
    expect(store.query.direct_index).toBe('logs');
    expect(store.selectedTemplateId).toBe(templateId);
    expect(router.currentRoute.value.name).toBe('direct');
    expect(store.resultData).toBeNull();
  });
});

describe('variables', () => {
  it('inserts a token over the selected range, adding the variable once', () => {
    const { store } = setup();
    store.query.direct_url = 'abc/_doc';
    store.insertVariableToken('url', ' x ', 0, 3);
    store.insertVariableToken('body', 'x', 0, 0);
    store.insertVariableToken('url', '  ', 0, 0);
    expect(store.query.direct_url).toBe('<x>/_doc');
    expect(store.query.direct_query).toBe('<x>');
    expect(store.query.direct_query_variables).toEqual([{ name: 'x', value: '' }]);
    expect(store.hasVariableName(' x')).toBe(true);
    expect(store.hasVariableName('')).toBe(false);
  });

  it('hides the index suggestions 150 ms after the field loses focus, unless it regains it', () => {
    vi.useFakeTimers();
    const { store } = setup();
    store.onIndexFocus();
    store.onIndexBlur();
    vi.advanceTimersByTime(149);
    expect(store.showIndexVariants).toBe(true);
    store.onIndexFocus();
    vi.advanceTimersByTime(200);
    expect(store.showIndexVariants).toBe(true);
    store.onIndexBlur();
    vi.advanceTimersByTime(150);
    expect(store.showIndexVariants).toBe(false);
  });

  it('reports the body check on the text as typed, and pretty-prints only valid JSON', () => {
    const { store } = setup();
    store.query.direct_query = '{"a": <n>}';
    expect(store.bodyJsonErrorDetail).toEqual(expect.any(String));
    store.prettyBodyIfValid();
    expect(store.query.direct_query).toBe('{"a": <n>}');
    store.query.direct_query = '{"a":1}';
    expect(store.bodyJsonErrorDetail).toBeNull();
    store.prettyBodyIfValid();
    expect(store.query.direct_query).toBe('{\n  "a": 1\n}');
  });
});
