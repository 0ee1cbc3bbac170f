import { describe, expect, it } from 'vitest';
import { CompletionContext } from '@codemirror/autocomplete';
import { json } from '@codemirror/lang-json';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { bodyCompletionSource, jsonPlaceAt, MAX_FIELD_OPTIONS, type FieldName } from './bodyCompletion';

const FIELDS: FieldName[] = [
  { name: 'category', type: 'keyword' },
  { name: 'created', type: 'date' },
  { name: 'price', type: 'double' },
];

function stateAt(marked: string) {
  const caret = marked.indexOf('|');
  const state = EditorState.create({ doc: marked.replace('|', ''), extensions: [json()] });
  ensureSyntaxTree(state, state.doc.length, 5000);
  return { state, caret };
}

/** What the list offers at "|", and the text each option puts in. */
function offered(marked: string, fields: readonly FieldName[] = FIELDS) {
  const { state, caret } = stateAt(marked);
  const result = bodyCompletionSource(() => fields)(new CompletionContext(state, caret, false));
  if (!result || result instanceof Promise) return null;
  return result.options.map((o) => [o.label, typeof o.apply === 'string' ? o.apply : o.label]);
}

describe('body completion', () => {
  it.each([
    ['top-level keys', '{"qu|', [['query', 'query": ']]],
    ['query kinds under "query"', '{"query": {"ter|', [['term', 'term": '], ['terms', 'terms": '], ['terms_set', 'terms_set": ']]],
    ['clauses of bool inside an array', '{"query": {"bool": {"must": [{"match_a|', [['match_all', 'match_all": ']]],
    ['fields under a term query', '{"query": {"term": {"c|', [['category', 'category": '], ['created', 'created": ']]],
    ['the string closed already', '{"query": {"term": {"pr|"}}}', [['price', 'price']]],
    ['enumerated values', '{"query": {"multi_match": {"type": "b|', [['best_fields', 'best_fields"'], ['bool_prefix', 'bool_prefix"']]],
    ['sort order of a field', '{"sort": [{"price": {"order": "|', [['asc', 'asc"'], ['desc', 'desc"']]],
    ['field names as a value', '{"aggs": {"by_cat": {"terms": {"field": "ca|', [['category', 'category"']]],
    ['a key without its quotes', '{"query": {"exists": {f|', [['field', '"field": ']]],
  ])('%s', (_name, marked, expected) => {
    expect(offered(marked)).toEqual(expected);
  });

  it.each([
    ['a value of free text', '{"query": {"match": {"category": "to|'],
    ['names chosen by the person', '{"aggs": {"b|'],
    ['outside any object', 'GET _cat|'],
  ])('offers nothing in %s', (_name, marked) => {
    expect(offered(marked)).toBeNull();
  });

  it('reads where the caret is from the syntax tree', () => {
    const { state, caret } = stateAt('{"size": 1, "query": {"bool": {"filter": [{"range": {"price": {"g|');
    expect(jsonPlaceAt(state, caret)).toMatchObject({ role: 'key', path: ['query', 'bool', 'filter', 'range', 'price'], partial: 'g' });
  });

  it('offers a capped list out of 100 000 fields, narrowed by what was typed', () => {
    const fields = Array.from({ length: 100_000 }, (_, i) => ({ name: `f${i}`, type: 'keyword' }));
    expect(offered('{"query": {"term": {"f9999|', fields)?.map(([label]) => label)).toEqual(['f99990', 'f99991', 'f99992', 'f99993', 'f99994', 'f99995', 'f99996', 'f99997', 'f99998', 'f99999']);
    expect(offered('{"query": {"term": {"f|', fields)).toHaveLength(MAX_FIELD_OPTIONS);
    // Names in any order: the first and the last in name order are both found.
    const shuffled = [{ name: 'zeta' }, ...fields, { name: 'alpha' }, { name: 'zebra' }];
    expect(offered('{"query": {"term": {"z|', shuffled)?.map(([label]) => label)).toEqual(['zebra', 'zeta']);
    expect(offered('{"query": {"term": {"al|', shuffled)?.map(([label]) => label)).toEqual(['alpha']);
  });
});
