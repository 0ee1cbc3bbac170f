import { describe, expect, it } from 'vitest';
import { builtinTemplates, readUserTemplates, sanitizeUserTemplate } from './queryTemplates';

describe('builtinTemplates', () => {
  it('gives the Search body as the six documented lines', () => {
    expect(builtinTemplates()[0].query.direct_query.split('\n')).toEqual([
      '{',
      '  "query": {',
      '    "match_all": {}',
      '  },',
      '  "size": 10',
      '}',
    ]);
  });

  it('gives the alias actions with index before alias, and fresh copies each time', () => {
    const [, , , add, remove] = builtinTemplates();
    expect(JSON.parse(add.query.direct_query)).toEqual({ actions: [{ add: { index: '<index>', alias: '<alias>' } }] });
    expect(Object.keys(JSON.parse(remove.query.direct_query).actions[0].remove)).toEqual(['index', 'alias']);
    builtinTemplates()[0].query.direct_query_variables.push({ name: 'x', value: '' });
    expect(builtinTemplates()[0].query.direct_query_variables).toEqual([{ name: 'index', value: '' }]);
  });

  it('lists the five in order with their methods, paths and variables', () => {
    expect(
      builtinTemplates().map((t) => [t.id, t.group, t.query.direct_query_type, t.query.direct_url, t.query.direct_query_variables.map((v) => v.name).join(',')]),
    ).toEqual([
      [0, 'default', 'POST', '<index>/_search', 'index'],
      [1, 'default', 'PUT', '<new_index>', 'new_index'],
      [2, 'default', 'DELETE', '<index>', 'index'],
      [3, 'default', 'POST', '_aliases', 'index,alias'],
      [4, 'default', 'POST', '_aliases', 'index,alias'],
    ]);
  });
});

describe('reading stored user templates', () => {
  const now = () => 777;
  it.each([
    ['not an object', 'x', null],
    ['a list', [], null],
    ['no name', { id: 1, query: {} }, null],
    ['blank name', { id: 1, name: '  ' }, null],
    ['name not text', { id: 1, name: 5 }, null],
    ['text id gets the clock, name trimmed, group forced', { id: '5', name: ' T ', group: 'default', query: 'junk' }, { id: 777, name: 'T', group: 'my' }],
    ['numeric id kept', { id: 12, name: 'T' }, { id: 12, name: 'T', group: 'my' }],
  ])('%s', (_name, raw, expected) => {
    const template = sanitizeUserTemplate(raw, now);
    if (expected === null) expect(template).toBeNull();
    else expect(template).toMatchObject(expected);
  });

  it('keeps the good elements of a corrupt list, in order, and reads a non-list as empty', () => {
    const stored = [
      { id: 1, name: 'a', query: { direct_query_type: 'GET', direct_url: 'x', direct_query_variables: [{ name: 'v', value: 'w' }] } },
      null,
      { name: '' },
      42,
      { id: 2, name: 'b', query: { direct_query: 7 } },
    ];
    const list = readUserTemplates(stored, now);
    expect(list.map((t) => t.name)).toEqual(['a', 'b']);
    expect(list[0].query).toEqual({ direct_query_type: 'GET', direct_index: '', direct_url: 'x', direct_query: '', direct_query_variables: [{ name: 'v', value: 'w' }] });
    expect(list[1].query.direct_query).toBe('');
    expect(readUserTemplates({ 0: stored[0] })).toEqual([]);
  });
});
