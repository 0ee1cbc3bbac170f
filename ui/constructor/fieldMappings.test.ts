import { describe, expect, it } from 'vitest';
import {
  esTypeOf,
  fieldExists,
  filterFields,
  isBooleanField,
  nestedPathOf,
  parseMappings,
  resolveNestedPaths,
  type FieldRecord,
  type NestedPathRow,
} from './fieldMappings';

describe('parseMappings', () => {
  it('walks typeless mappings to their leaves with nested paths, skipping multi-fields', () => {
    const reply = {
      products: {
        mappings: {
          properties: {
            name: { type: 'text', fields: { raw: { type: 'keyword' } } },
            variants: {
              type: 'nested',
              properties: { color: { type: 'keyword' }, stock: { type: 'nested', properties: { count: { type: 'long' } } } },
            },
            address: { properties: { city: { type: 'keyword' }, geo: { properties: { lat: { type: 'double' } } } } },
            flag: { type: 'nested' },
            odd: { type: 5 },
          },
        },
      },
    };
    expect(parseMappings(reply)).toEqual({
      fields: [
        { name: 'name', esType: 'text' },
        { name: 'variants.color', esType: 'keyword', nestedPath: 'variants' },
        { name: 'variants.stock.count', esType: 'long', nestedPath: 'variants.stock' },
        { name: 'address.city', esType: 'keyword' },
        { name: 'address.geo.lat', esType: 'double' },
        { name: 'flag', esType: 'nested', nestedPath: 'flag' },
        { name: 'odd' },
      ],
      indexTypes: [],
    });
  });

  it('lists a field once per index of the reply, in reply order', () => {
    const reply = {
      'orders-2': { mappings: { properties: { total: { type: 'double' } } } },
      'orders-1': { mappings: { properties: { total: { type: 'float' } } } },
      empty: { mappings: {} },
      broken: 'x',
    };
    expect(parseMappings(reply).fields).toEqual([
      { name: 'total', esType: 'double' },
      { name: 'total', esType: 'float' },
    ]);
  });

  it.each<[string, string[], string[]]>([
    ['two types keep only the second', ['_default_', 'doc'], ['doc']],
    ['one type', ['doc'], ['doc']],
    ['three types sorted', ['c', 'a', 'b'], ['a', 'b', 'c']],
  ])('typed mappings: %s', (_name, types, expected) => {
    const mappings = Object.fromEntries(types.map((t) => [t, { properties: { [`f_${t}`]: { type: 'keyword' } } }]));
    const parsed = parseMappings({ idx: { mappings } });
    expect(parsed.indexTypes).toEqual(expected);
    expect(parsed.fields).toEqual(types.map((t) => ({ name: `f_${t}`, indexType: t, esType: 'keyword' })));
  });

  it('collects type names once across indexes in order of first appearance', () => {
    const parsed = parseMappings({
      a: { mappings: { doc: { properties: { x: { type: 'long' } } } } },
      b: { mappings: { doc: { properties: { x: { type: 'long' } } }, other: {} } },
    });
    // Exactly two types: the first met (doc) is not offered, its fields stay listed.
    expect(parsed.indexTypes).toEqual(['other']);
    expect(parsed.fields.map((f) => f.indexType)).toEqual(['doc', 'doc']);
  });

  it.each<[string, Record<string, unknown>, string[]]>([
    ['a strict mapping without fields', { dynamic: 'strict' }, []],
    [
      'every root setting of a typeless mapping',
      {
        dynamic: false,
        dynamic_templates: [{ s: { match: '*', mapping: { type: 'keyword' } } }],
        date_detection: false,
        numeric_detection: true,
        dynamic_date_formats: ['yyyy'],
        _source: { enabled: false },
        _meta: { owner: 'x', properties: 'not a mapping' },
        _routing: { required: true },
        _all: { enabled: false },
        _field_names: { enabled: false },
        _size: { enabled: true },
        _data_stream_timestamp: { enabled: true },
        runtime: { day: { type: 'keyword' } },
        derived: { d: { type: 'keyword' } },
        subobjects: false,
        enabled: true,
      },
      [],
    ],
    ['settings beside an old-style type', { _source: { enabled: true }, dynamic: 'strict', doc: { properties: { a: { type: 'long' } } } }, ['doc']],
    ['the underscored type names of old clusters', { _default_: {}, _doc: { properties: { a: { type: 'long' } } } }, ['_doc']],
    ['a member that is not an object', { doc: 'x', other: { properties: {} } }, ['other']],
  ])('root settings are never mapping types: %s', (_name, mappings, types) => {
    expect(parseMappings({ idx: { mappings } }).indexTypes).toEqual(types);
  });

  it.each<[string, unknown]>([
    ['null', null],
    ['a text', '<html>'],
    ['an array', [{ mappings: { properties: { a: {} } } }]],
    ['an error object', { error: { type: 'index_not_found_exception' }, status: 404 }],
  ])('yields nothing for %s', (_name, reply) => {
    expect(parseMappings(reply)).toEqual({ fields: [], indexTypes: [] });
  });

  it('survives a reply nested far deeper than any stack', () => {
    let node: Record<string, unknown> = { type: 'keyword' };
    for (let i = 0; i < 20000; i++) node = { properties: { a: node } };
    const parsed = parseMappings({ deep: { mappings: node } });
    expect(parsed.fields).toHaveLength(1);
    expect(parsed.fields[0].name).toBe(Array(20000).fill('a').join('.'));
  });
});

describe('field lookups', () => {
  const fields: FieldRecord[] = [
    { name: 'user.name', indexType: 'doc', esType: 'keyword', nestedPath: 'user' },
    { name: 'User.Age', indexType: 'doc', esType: 'long', nestedPath: 'user' },
    { name: 'active', indexType: 'doc', esType: 'boolean' },
    { name: 'active', indexType: 'other', esType: 'keyword' },
    { name: 'plain', indexType: 'other' },
  ];

  it.each<[string, string | undefined, string, string[]]>([
    ['all for no type and no text', undefined, '', ['user.name', 'User.Age', 'active', 'active', 'plain']],
    ['contains, lower-cased and trimmed', undefined, ' USER. ', ['user.name', 'User.Age']],
    ['only the given type', 'other', '', ['active', 'plain']],
    ['a blank type counts as none', '', 'act', ['active', 'active']],
  ])('filterFields: %s', (_name, type, text, expected) => {
    expect(filterFields(fields, type, text).map((f) => f.name)).toEqual(expected);
  });

  it.each<[string | undefined, string, boolean, string | undefined, string | undefined]>([
    // type, text, exists, esType, nestedPath
    [undefined, '', true, undefined, undefined],
    [undefined, ' user.name ', true, 'keyword', 'user'],
    [undefined, 'user.age', false, undefined, undefined],
    [undefined, 'active', true, 'boolean', undefined],
    ['other', 'active', true, 'keyword', undefined],
    ['', 'active', true, 'boolean', undefined],
    ['other', 'user.name', false, undefined, undefined],
    [undefined, 'plain', true, undefined, undefined],
  ])('type %j, text %j: exists %s, esType %s, nestedPath %s', (type, text, exists, esType, nestedPath) => {
    expect(fieldExists(fields, type, text)).toBe(exists);
    expect(esTypeOf(fields, type, text)).toBe(esType);
    expect(nestedPathOf(fields, type, text)).toBe(nestedPath);
    expect(isBooleanField(fields, type, text)).toBe(esType === 'boolean');
  });

  it('resolveNestedPaths sets every row from the field list and leaves rows alone without one', () => {
    const rows: NestedPathRow[] = [
      { field: 'user.name', nestedPath: '' },
      { field: 'active', nestedPath: 'stale' },
      { field: '  ', nestedPath: 'stale' },
      { field: 'user.name', type: 'other', nestedPath: 'user' },
    ];
    resolveNestedPaths(rows, []);
    expect(rows.map((r) => r.nestedPath)).toEqual(['', 'stale', 'stale', 'user']);
    resolveNestedPaths(rows, fields);
    expect(rows.map((r) => r.nestedPath)).toEqual(['user', '', '', '']);
  });
});
