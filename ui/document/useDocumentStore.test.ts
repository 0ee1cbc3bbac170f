import { describe, expect, it } from 'vitest';
import { translate } from '../i18n/translate';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { useConnectionStore } from '../servers/useConnectionStore';
import { setupStoreTest } from '../test/mountWithApp';
import { useDocumentStore } from './useDocumentStore';

const HOST = 'http://127.0.0.1:9200';
const HIT = { _index: 'shop', _id: 'p 1', _routing: 'u1', _source: { stale: true } };
const DOC_PATH = 'shop/_doc/p%201';
const STORED = '{"_index":"shop","_id":"p 1","_version":3,"_seq_no":10,"_primary_term":2,"found":true,"_source":{"n":12345678901234567890}}';

function raw(status: number, text: string): HttpResponse {
  return { ok: status >= 200 && status < 300, status, data: JSON.parse(text), rawText: text };
}

type Handler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;

function setup(write: Handler = () => jsonResponse(200, { result: 'updated', _version: 4, _seq_no: 11, _primary_term: 2 }), read: Handler = () => raw(200, STORED)) {
  const http = createMemoryHttp((req) => (req.method === 'GET' ? read(req) : write(req)));
  setupStoreTest(createMemoryPlatformContext({ http }));
  const connection = useConnectionStore();
  connection.host = HOST;
  connection.status = 'connected';
  const store = useDocumentStore();
  const sent = () => http.requests.map((req) => `${req.method} ${req.url.slice(HOST.length + 1)}${req.body === undefined ? '' : ` ${req.body}`}`);
  const noticeText = () => (store.notice ? translate(store.notice.key, store.notice.params) : '');
  return { http, store, connection, sent, noticeText };
}

describe('opening', () => {
  it('reads the document with its routing and shows its version; the hit is only a name', async () => {
    const { store, sent } = setup();
    expect(await store.open(HIT)).toBe(true);
    expect(sent()).toEqual([`GET ${DOC_PATH}?routing=u1`]);
    expect(store.phase).toBe('shown');
    expect(store.opened).toMatchObject({ version: 3, guard: { seqNo: 10, primaryTerm: 2 } });
  });

  it.each([
    ['gone', () => raw(404, '{"_index":"shop","_id":"p 1","found":false}'), 'not there any more'],
    ['refused', () => jsonResponse(403, { error: { type: 'security_exception', reason: 'action denied' } }), 'security_exception: action denied'],
    ['unreachable', () => Promise.reject(new Error('Connection refused')), 'Connection refused'],
  ])('says what to do when the document is %s', async (_, read, said) => {
    const { store, noticeText } = setup(undefined, read);
    await store.open(HIT);
    expect(store.phase).toBe('failed');
    expect(noticeText()).toContain(said);
  });

  it('drops an answer that comes after the dialog was closed', async () => {
    let answer: (response: HttpResponse) => void = () => {};
    const { store } = setup(undefined, () => new Promise((resolve) => (answer = resolve)));
    const opening = store.open(HIT);
    store.close();
    answer(raw(200, STORED));
    await opening;
    expect(store.phase).toBe('closed');
    expect(store.opened).toBeNull();
  });
});

describe('saving', () => {
  it('sends the text exactly as typed, conditional on the version read, and shows the new version', async () => {
    const { store, sent, noticeText } = setup();
    await store.open(HIT);
    store.startEdit();
    expect(store.draft).toBe('{\n  "n": 12345678901234567890\n}');
    store.draft = '{"n": 12345678901234567891, "n": 1.50}';
    expect(await store.save()).toBe(true);
    expect(sent().at(-1)).toBe(`PUT ${DOC_PATH}?if_seq_no=10&if_primary_term=2&routing=u1 {"n": 12345678901234567891, "n": 1.50}`);
    expect(store.mode).toBe('view');
    expect(store.opened).toMatchObject({ version: 4, guard: { seqNo: 11, primaryTerm: 2 }, sourceText: '{\n  "n": 12345678901234567891,\n  "n": 1.50\n}' });
    expect(noticeText()).toContain('4');
  });

  it('keeps the text and overwrites nothing when the document changed since it was opened', async () => {
    const { store, sent, noticeText } = setup(() => jsonResponse(409, { error: { type: 'version_conflict_engine_exception' }, status: 409 }));
    await store.open(HIT);
    store.startEdit();
    store.draft = '{"mine": true}';
    expect(await store.save()).toBe(false);
    expect(noticeText()).toContain('changed on the cluster since it was opened');
    expect(store.mode).toBe('edit');
    expect(store.draft).toBe('{"mine": true}');
    expect(sent().filter((line) => line.startsWith('PUT'))).toHaveLength(1);
    await store.reload();
    expect(store.mode).toBe('view');
    expect(sent().at(-1)).toBe(`GET ${DOC_PATH}?routing=u1`);
  });

  it.each([
    ['not JSON', '{"a": 1,}', 'not valid JSON'],
    ['not an object', '[1]', 'one JSON object'],
  ])('sends nothing for a text that is %s', async (_, text, said) => {
    const { store, sent, noticeText } = setup();
    await store.open(HIT);
    store.startEdit();
    store.draft = text;
    expect(await store.save()).toBe(false);
    expect(noticeText()).toContain(said);
    expect(sent()).toHaveLength(1);
  });

  it('shows the cluster refusal and keeps the text', async () => {
    const { store, noticeText } = setup(() => jsonResponse(400, { error: { type: 'mapper_parsing_exception', reason: 'failed to parse field [n]' } }));
    await store.open(HIT);
    store.startEdit();
    store.draft = '{"n": "x"}';
    expect(await store.save()).toBe(false);
    expect(noticeText()).toContain('failed to parse field [n]');
    expect(store.draft).toBe('{"n": "x"}');
  });

  it('refuses to edit a document without a stored source', async () => {
    const { store, noticeText } = setup(undefined, () => raw(200, '{"_index":"shop","_id":"p 1","_version":1,"_seq_no":0,"_primary_term":1,"found":true}'));
    await store.open(HIT);
    store.startEdit();
    expect(store.mode).toBe('view');
    expect(noticeText()).toContain('_source');
  });
});

describe('deleting', () => {
  it('asks first, then deletes the version read', async () => {
    const { store, sent, noticeText } = setup(() => jsonResponse(200, { result: 'deleted' }));
    await store.open(HIT);
    store.askDelete();
    expect(store.mode).toBe('confirmDelete');
    expect(sent()).toHaveLength(1);
    expect(await store.confirmDelete()).toBe(true);
    expect(sent().at(-1)).toBe(`DELETE ${DOC_PATH}?if_seq_no=10&if_primary_term=2&routing=u1`);
    expect(store.phase).toBe('deleted');
    expect(noticeText()).toContain('p 1');
  });

  it('deletes nothing when the question is declined, and is refused when the document changed', async () => {
    const { store, sent, noticeText } = setup(() => jsonResponse(409, { error: { type: 'version_conflict_engine_exception' } }));
    await store.open(HIT);
    store.askDelete();
    store.cancelDelete();
    expect(await store.confirmDelete()).toBe(false);
    expect(sent()).toHaveLength(1);
    store.askDelete();
    expect(await store.confirmDelete()).toBe(false);
    expect(store.phase).toBe('shown');
    expect(noticeText()).toContain('changed on the cluster since it was opened');
  });
});

describe('writes that may not go', () => {
  it('refuses edit and delete on a read-only host before anything is asked or sent; opening still reads', async () => {
    const { store, connection, sent, noticeText } = setup();
    connection.setReadOnlyHosts([HOST]);
    await store.open(HIT);
    expect(store.phase).toBe('shown');
    for (const act of [() => store.startEdit(), () => store.askDelete()]) {
      act();
      expect(store.mode).toBe('view');
      expect(noticeText()).toContain('read-only');
    }
    expect(sent()).toEqual([`GET ${DOC_PATH}?routing=u1`]);
  });

  it('refuses a save when the host was marked read-only while editing, and when another host is connected', async () => {
    const { store, connection, sent, noticeText } = setup();
    await store.open(HIT);
    store.startEdit();
    connection.setReadOnlyHosts([HOST]);
    expect(await store.save()).toBe(false);
    expect(noticeText()).toContain('read-only');
    connection.setReadOnlyHosts([]);
    connection.host = 'http://127.0.0.1:9201';
    expect(await store.save()).toBe(false);
    expect(noticeText()).toContain('connection changed');
    expect(sent()).toHaveLength(1);
  });

  it('refuses writes when the reply named no sequence number', async () => {
    const { store, sent, noticeText } = setup(undefined, () => raw(200, '{"_index":"shop","_id":"p 1","_version":1,"found":true,"_source":{}}'));
    await store.open(HIT);
    store.askDelete();
    store.startEdit();
    expect(store.mode).toBe('view');
    expect(noticeText()).toContain('sequence number');
    expect(sent()).toHaveLength(1);
  });
});
