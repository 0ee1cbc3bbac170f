import { describe, expect, it } from 'vitest';
import { catalogHasName, filterAliasGroups, filterIndexEntries, parseAliasCatalog } from './indexCatalog';

const reply = {
  'orders-2024.02': { aliases: { orders: { is_write_index: true } } },
  products: { aliases: { shop: { filter: {} }, catalog: {} } },
  'orders-2024.01': { aliases: { orders: {} } },
  Zeta: { aliases: {} },
  '.kibana': {},
  alpha: { aliases: { Logs: {} } },
};

describe('parseAliasCatalog', () => {
  it('sorts indexes and groups by code unit and puts the indexes without alias in a last group', () => {
    expect(parseAliasCatalog(reply)).toEqual({
      indexes: [
        { name: '.kibana', aliases: [] },
        { name: 'Zeta', aliases: [] },
        { name: 'alpha', aliases: ['Logs'] },
        { name: 'orders-2024.01', aliases: ['orders'] },
        { name: 'orders-2024.02', aliases: ['orders'] },
        { name: 'products', aliases: ['shop', 'catalog'] },
      ],
      aliases: [
        { name: 'Logs', indexes: ['alpha'] },
        { name: 'catalog', indexes: ['products'] },
        { name: 'orders', indexes: ['orders-2024.01', 'orders-2024.02'] },
        { name: 'shop', indexes: ['products'] },
        { name: 'no alias', indexes: ['.kibana', 'Zeta'] },
      ],
    });
  });

  it.each<[string, unknown, unknown]>([
    ['index b with alias x and index a without', { b: { aliases: { x: {} } }, a: { aliases: {} } }, {
      indexes: [{ name: 'a', aliases: [] }, { name: 'b', aliases: ['x'] }],
      aliases: [{ name: 'x', indexes: ['b'] }, { name: 'no alias', indexes: ['a'] }],
    }],
    ['every index aliased', { b: { aliases: { x: {} } } }, { indexes: [{ name: 'b', aliases: ['x'] }], aliases: [{ name: 'x', indexes: ['b'] }] }],
    ['an error object in place of the catalog keeps its keys as indexes', { error: 'x', status: 500 }, {
      indexes: [{ name: 'error', aliases: [] }, { name: 'status', aliases: [] }],
      aliases: [{ name: 'no alias', indexes: ['error', 'status'] }],
    }],
    ['aliases that are not an object', { a: { aliases: ['x'] }, b: null }, {
      indexes: [{ name: 'a', aliases: [] }, { name: 'b', aliases: [] }],
      aliases: [{ name: 'no alias', indexes: ['a', 'b'] }],
    }],
    ['an array', [1, 2], { indexes: [], aliases: [] }],
    ['a text', 'oops', { indexes: [], aliases: [] }],
    ['null', null, { indexes: [], aliases: [] }],
  ])('%s', (_name, input, expected) => {
    expect(parseAliasCatalog(input)).toEqual(expected);
  });

  it('takes names like __proto__ and constructor as plain names', () => {
    const catalog = parseAliasCatalog(JSON.parse('{"__proto__":{"aliases":{"constructor":{}}},"toString":{"aliases":{"constructor":{}}}}'));
    expect(catalog.aliases).toEqual([{ name: 'constructor', indexes: ['__proto__', 'toString'] }]);
  });
});

describe('catalog filters', () => {
  const catalog = parseAliasCatalog(reply);

  it.each<[string, string, string[]]>([
    ['empty text keeps all', '  ', catalog.indexes.map((e) => `${e.name}:${e.aliases.join('|')}`)],
    ['matches names case-insensitively and drops non-matching aliases', 'ORD', ['orders-2024.01:orders', 'orders-2024.02:orders']],
    ['an index kept by alias shows only that alias', 'cat', ['products:catalog']],
    ['an index kept by name shows no alias', 'prod', ['products:']],
    ['nothing', 'zzz', []],
  ])('filterIndexEntries: %s', (_name, text, expected) => {
    expect(filterIndexEntries(catalog.indexes, text).map((e) => `${e.name}:${e.aliases.join('|')}`)).toEqual(expected);
  });

  it.each<[string, string, string[]]>([
    ['by index name', '2024.02', ['orders:orders-2024.02']],
    ['an alias kept by its name shows no indexes', 'shop', ['shop:']],
    ['"no alias" is never kept for its own name', 'no', []],
    ['"no alias" is kept for its indexes', 'zet', ['no alias:Zeta']],
    ['lower-cased names', 'logs', ['Logs:']],
  ])('filterAliasGroups: %s', (_name, text, expected) => {
    expect(filterAliasGroups(catalog.aliases, text).map((g) => `${g.name}:${g.indexes.join('|')}`)).toEqual(expected);
  });

  it('filters copy the entries instead of editing the catalog', () => {
    filterIndexEntries(catalog.indexes, 'cat');
    filterAliasGroups(catalog.aliases, '01');
    expect(catalog.indexes.find((e) => e.name === 'products')!.aliases).toEqual(['shop', 'catalog']);
    expect(catalog.aliases.find((g) => g.name === 'orders')!.indexes).toHaveLength(2);
  });

  it.each<[string, boolean]>([
    ['products', true],
    [' orders ', true],
    ['catalog', true],
    ['Zeta', true],
    ['zeta', false],
    ['PRODUCTS', false],
    ['no alias', false],
    ['orders-*', false],
    ['', false],
    ['   ', false],
  ])('catalogHasName(%j) is %s', (text, expected) => {
    expect(catalogHasName(catalog, text)).toBe(expected);
  });
});
