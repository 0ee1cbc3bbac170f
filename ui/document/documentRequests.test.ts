import { describe, expect, it } from 'vitest';
import { deleteDocumentRequest, documentTargetOf, readDocumentRequest, saveDocumentRequest } from './documentRequests';

describe('documentTargetOf', () => {
  it.each([
    ['a plain hit', { _index: 'logs', _id: '1' }, { index: 'logs', id: '1', routing: null }],
    ['a hit with routing', { _index: 'logs', _id: '1', _routing: 'u7' }, { index: 'logs', id: '1', routing: 'u7' }],
    ['a dotted system index', { _index: '.kibana_1', _id: 'x' }, { index: '.kibana_1', id: 'x', routing: null }],
    ['no id', { _index: 'logs' }, null],
    ['an empty id', { _index: 'logs', _id: '' }, null],
    ['a numeric id', { _index: 'logs', _id: 1 }, null],
    ['an id over 512 bytes', { _index: 'logs', _id: 'é'.repeat(257) }, null],
    ['a pattern as index', { _index: 'logs-*', _id: '1' }, null],
    ['a list as index', { _index: 'a,b', _id: '1' }, null],
    ['a remote cluster index', { _index: 'eu:logs', _id: '1' }, null],
    ['_all', { _index: '_all', _id: '1' }, null],
    ['a dot-dot index', { _index: '..', _id: '1' }, null],
    ['a slash in the index', { _index: 'a/b', _id: '1' }, null],
    ['routing that is not text', { _index: 'logs', _id: '1', _routing: 5 }, null],
    ['not an object', ['logs', '1'], null],
  ])('%s', (_, hit, expected) => {
    expect(documentTargetOf(hit)).toEqual(expected);
  });
});

describe('document requests', () => {
  const guard = { seqNo: 12, primaryTerm: 3 };

  it('names the document by encoded path segments, keeps dot segments from being resolved, and passes routing', () => {
    const cases: [Parameters<typeof readDocumentRequest>[0], string][] = [
      [{ index: 'logs', id: 'a b/c?d#e', routing: null }, 'logs/_doc/a%20b%2Fc%3Fd%23e'],
      [{ index: 'logs', id: '..', routing: null }, 'logs/_doc/%2E%2E'],
      [{ index: 'logs', id: 'ключ', routing: 'r&x=1' }, 'logs/_doc/%D0%BA%D0%BB%D1%8E%D1%87?routing=r%26x%3D1'],
    ];
    for (const [target, path] of cases) expect(readDocumentRequest(target)).toEqual({ method: 'GET', path });
  });

  it('makes both writes conditional on the version read', () => {
    const target = { index: 'logs', id: '7', routing: 'u1' };
    expect(saveDocumentRequest(target, guard, '{"n": 1}')).toEqual({
      method: 'PUT',
      path: 'logs/_doc/7?if_seq_no=12&if_primary_term=3&routing=u1',
      body: '{"n": 1}',
    });
    expect(deleteDocumentRequest(target, guard)).toEqual({ method: 'DELETE', path: 'logs/_doc/7?if_seq_no=12&if_primary_term=3&routing=u1' });
  });
});
