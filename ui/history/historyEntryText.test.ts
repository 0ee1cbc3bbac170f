import { describe, expect, it } from 'vitest';
import { translate } from '../i18n/translate';
import { createDefaultFilterRow, type FilterRow } from '../constructor/queryModel';
import { filterRowSummary, historyEntryKind, historyEntryText, historyEntryTitle } from './historyEntryText';
import type { ConstructorHistoryEntry, DirectHistoryEntry } from './queryHistory';
import { shouldAutoRunHistoryEntry } from './historyRerun';

const direct = (fields: Partial<DirectHistoryEntry>): DirectHistoryEntry => ({
  type: 'direct',
  direct_query_type: 'POST',
  direct_index: '',
  direct_url: '',
  direct_query: '',
  direct_query_variables: [],
  ...fields,
});
const constructorEntry = (fields: Partial<ConstructorHistoryEntry>): ConstructorHistoryEntry => ({
  type: 'constructor',
  index: '',
  size: 10,
  page: 1,
  parts: [],
  sourceFields: [],
  sort: [],
  ...fields,
});
const row = (fields: Partial<FilterRow>): FilterRow => ({ ...createDefaultFilterRow(), ...fields });

describe('historyEntryTitle and kind', () => {
  it.each([
    ['direct with an index value', direct({ direct_index: ' logs ', direct_url: '<index>/_search' }), 'logs', 'direct'],
    ['direct without an index value shows the path unexpanded', direct({ direct_url: ' <index>/_search ' }), '<index>/_search', 'direct'],
    ['direct with neither', direct({ direct_url: '  ' }), '(no URL)', 'direct'],
    ['constructor without an index or rows', constructorEntry({ index: '  ' }), '(no index)', 'constructor: match all'],
    ['constructor with rows', constructorEntry({ index: 'orders', parts: [row({ field: 'a' })] }), 'orders', 'constructor: filters'],
  ])('%s', (_n, entry, title, kind) => {
    expect(historyEntryTitle(entry, translate)).toBe(title);
    expect(historyEntryKind(entry, translate)).toBe(kind);
  });
});

describe('filterRowSummary', () => {
  it.each([
    ['the documented range', row({ field: 'price', filterType: 'range', valueFrom: '10', rangeFrom: 'gte', valueTo: '20', rangeTo: 'lt' }), 'price must range 10 ≤ x < 20'],
    ['a range without bounds', row({ field: 'price', filterType: 'range' }), 'price must range x'],
    ['exclusive lower, inclusive upper', row({ field: 'p', filterType: 'range', valueFrom: '1', rangeFrom: 'gt', valueTo: '2', rangeTo: 'lte' }), 'p must range 1 < x ≤ 2'],
    ['upper bound only', row({ field: 'p', filterType: 'range', valueTo: '2' }), 'p must range x ≤ 2'],
    ['type and nested path in the head', row({ type: 'doc', field: 'v.c', nestedPath: 'v', globalType: 'filter', filterType: 'term', value: 'red' }), 'doc v.c nested:v filter term red'],
    ['no value', row({ field: 'a', filterType: 'match' }), 'a must match'],
    ['empty members are left out', row({ field: '', globalType: '', filterType: 'match', value: 'x' }), 'match x'],
  ])('%s', (_n, r, expected) => {
    expect(filterRowSummary(r)).toBe(expected);
  });
});

describe('historyEntryText', () => {
  it.each([
    ['constructor match all', constructorEntry({}), 'Selected fields: all\nFilters:\n(none)'],
    [
      'constructor with fields and rows',
      constructorEntry({ sourceFields: [' a', 'a', '', 'b'], parts: [row({ field: 'x', value: '1' }), row({ field: 'p', filterType: 'range' })] }),
      'Selected fields: a, b\nFilters:\n- x must match 1\n- p must range x',
    ],
    [
      'constructor with sort rows, a blank one left out',
      constructorEntry({ sort: [{ field: 'price', order: 'desc', missing: '_last' }, { field: ' ', order: 'asc', missing: '' }, { field: 'created', order: 'asc', missing: '' }] }),
      'Selected fields: all\nFilters:\n(none)\nSort: price desc missing _last, created asc',
    ],
    ['an entry without sort (stored before sorting existed)', { ...constructorEntry({}), sort: undefined } as never, 'Selected fields: all\nFilters:\n(none)'],
    [
      'direct with a body substituted and pretty, without the final line break',
      direct({ direct_url: '<i>/_search', direct_query: '{"size":<n>}', direct_query_variables: [{ name: 'i', value: 'logs' }, { name: 'n', value: '3' }] }),
      'POST http://h:9200/logs/_search\n{\n  "size": 3\n}',
    ],
    ['direct without a body', direct({ direct_query_type: 'GET', direct_url: '_cat' }), 'GET http://h:9200/_cat'],
  ])('%s', (_n, entry, expected) => {
    expect(historyEntryText(entry, 'http://h:9200/', translate)).toBe(expected);
  });
});

describe('shouldAutoRunHistoryEntry', () => {
  it.each([
    [constructorEntry({}), true],
    [constructorEntry({ index: 'logs' }), true],
    [constructorEntry({ index: 'logs/_doc' }), false],
    [direct({ direct_query_type: 'POST', direct_url: 'logs/_search' }), true],
    [direct({ direct_query_type: 'POST', direct_url: 'logs/_doc' }), false],
    [direct({ direct_query_type: 'GET' }), true],
    [direct({ direct_query_type: 'HEAD' }), true],
    [direct({ direct_query_type: 'PUT' }), false],
    [direct({ direct_query_type: 'DELETE' }), false],
  ])('%j', (entry, expected) => {
    expect(shouldAutoRunHistoryEntry(entry)).toBe(expected);
  });
});
