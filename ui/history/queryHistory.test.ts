import { describe, expect, it, vi } from 'vitest';
import { createMemoryStorage } from '../platform/memoryPlatform';
import { createDefaultFilterRow } from '../constructor/queryModel';
import {
  addHistoryEntry,
  clearHistory,
  historyKey,
  loadHistory,
  type ConstructorHistoryEntry,
  type DirectHistoryEntry,
  type HistoryEntry,
} from './queryHistory';

const HOST = 'http://127.0.0.1:9200';
const { type: _type, ...untypedRow } = createDefaultFilterRow();

const search = (index: string, extra: Partial<ConstructorHistoryEntry> = {}): ConstructorHistoryEntry => ({
  type: 'constructor',
  index,
  size: 10,
  page: 1,
  parts: [],
  sourceFields: [],
  sort: [],
  ...extra,
});

const direct = (url: string, variableValue = ''): DirectHistoryEntry => ({
  type: 'direct',
  direct_query_type: 'POST',
  direct_index: 'products',
  direct_url: url,
  direct_query: '{"size": <n>}',
  direct_query_variables: [{ name: 'n', value: variableValue }],
});

const titles = (list: HistoryEntry[]) => list.map((e) => (e.type === 'constructor' ? `${e.index}/${e.size}` : `${e.direct_url}?${e.direct_query_variables[0]?.value}`));

async function addAll(storage: ReturnType<typeof createMemoryStorage>, entries: HistoryEntry[], host = HOST) {
  for (const entry of entries) await addHistoryEntry(storage, host, entry);
}

describe('query history storage', () => {
  it('keys each host by its trimmed text, without normalising it', () => {
    expect(historyKey('  http://a:9200 ')).toBe('vaq_http://a:9200');
    expect(historyKey('a:9200')).toBe('vaq_a:9200');
  });

  it.each<[string, HistoryEntry[], string[]]>([
    ['newest first', [search('a'), search('b')], ['b/10', 'a/10']],
    ['a repeat moves to the front without growing the list', [search('a'), search('b'), search('a')], ['a/10', 'b/10']],
    ['another page size is another entry', [search('a'), search('a', { size: 20 })], ['a/20', 'a/10']],
    ['the same direct request twice is one entry', [direct('_search', '1'), direct('_search', '1')], ['_search?1']],
    ['another variable value is another entry', [direct('_search', '1'), direct('_search', '2')], ['_search?2', '_search?1']],
    ['constructor and direct entries share the list', [direct('x'), search('a')], ['a/10', 'x?']],
  ])('%s', async (_name, entries, expected) => {
    const storage = createMemoryStorage();
    await addAll(storage, entries);
    expect(titles(await loadHistory(storage, ` ${HOST} `))).toEqual(expected);
  });

  it('keeps the 20 newest distinct entries', async () => {
    const storage = createMemoryStorage();
    await addAll(storage, Array.from({ length: 21 }, (_, i) => search(`i${i}`)));
    const list = await loadHistory(storage, HOST);
    expect(list).toHaveLength(20);
    expect(titles(list).at(0)).toBe('i20/10');
    expect(titles(list).at(-1)).toBe('i1/10');
    await addHistoryEntry(storage, HOST, search('i5'));
    expect(titles(await loadHistory(storage, HOST)).slice(0, 2)).toEqual(['i5/10', 'i20/10']);
    expect(await loadHistory(storage, HOST)).toHaveLength(20);
  });

  it('stores normalised fields and deep copies of the rows, so later edits do not reach the stored entry', async () => {
    const storage = createMemoryStorage();
    const row = { ...createDefaultFilterRow(), field: 'user.name', value: "O'Brien", nestedPath: 'user' };
    const entry = search('people', { parts: [row], sourceFields: [' a', 'a', '', 'b'] });
    await addHistoryEntry(storage, HOST, entry);
    row.value = 'changed';
    const [stored] = (await loadHistory(storage, HOST)) as ConstructorHistoryEntry[];
    expect(stored.sourceFields).toEqual(['a', 'b']);
    expect(stored.parts[0]).toMatchObject({ field: 'user.name', value: "O'Brien", nestedPath: 'user' });
    // Equality does not depend on member order or on fields that normalise alike.
    await addHistoryEntry(storage, HOST, { ...search('people', { sourceFields: ['a', 'b'] }), parts: [{ ...stored.parts[0] }].reverse() });
    expect(await loadHistory(storage, HOST)).toHaveLength(1);
  });

  it('keeps the lists of hosts apart and clears only one', async () => {
    const storage = createMemoryStorage();
    await addHistoryEntry(storage, 'http://a:9200', search('a'));
    await addHistoryEntry(storage, 'http://b:9200', search('b'));
    await clearHistory(storage, ' http://a:9200 ');
    expect(await loadHistory(storage, 'http://a:9200')).toEqual([]);
    expect(titles(await loadHistory(storage, 'http://b:9200'))).toEqual(['b/10']);
  });

  it('loads nothing and clears nothing for an empty host', async () => {
    const storage = createMemoryStorage({ vaq_: [search('x')] });
    const get = vi.spyOn(storage, 'get');
    expect(await loadHistory(storage, '   ')).toEqual([]);
    expect(get).not.toHaveBeenCalled();
    await clearHistory(storage, ' ');
    expect(storage.texts.has('vaq_')).toBe(true);
  });

  it('reads a corrupt stored list losing only the bad elements, and defaults bad members', async () => {
    const storage = createMemoryStorage({
      [`vaq_${HOST}`]: [
        null,
        'text',
        { type: 'other' },
        { type: 'constructor', index: 5 },
        { type: 'constructor', index: 'kept', size: 'x', parts: [7, { field: 1, value: 'v', type: 3 }, null], sourceFields: 'a' },
        { type: 'direct', direct_url: '_cat', direct_query_variables: [1, { name: 'n' }] },
      ],
    });
    expect(await loadHistory(storage, HOST)).toEqual([
      { type: 'constructor', index: 'kept', size: 10, page: 1, parts: [{ ...untypedRow, value: 'v' }], sourceFields: [], sort: [] },
      { type: 'direct', direct_query_type: 'POST', direct_index: '', direct_url: '_cat', direct_query: '', direct_query_variables: [{ name: 'n', value: '' }] },
    ]);
    for (const value of [{ not: 'a list' }, 42]) {
      await storage.set(`vaq_${HOST}`, value);
      expect(await loadHistory(storage, HOST)).toEqual([]);
    }
  });

  it.each([
    ['an entry stored before sorting existed', undefined, []],
    ['sort that is not a list', { price: 'asc' }, []],
    [
      'rows keep what is valid and default the rest',
      [{ field: 'price', order: 'desc', missing: '_last' }, 'x', null, { field: 7, order: 'up', missing: '_middle' }],
      [{ field: 'price', order: 'desc', missing: '_last' }, { field: '', order: 'asc', missing: '' }],
    ],
    ['at most twenty rows', Array.from({ length: 50 }, () => ({ field: 'a' })), Array.from({ length: 20 }, () => ({ field: 'a', order: 'asc', missing: '' }))],
  ])('reads the sort of a stored search: %s', async (_n, sort, expected) => {
    const storage = createMemoryStorage({ [`vaq_${HOST}`]: [{ type: 'constructor', index: 'products', sort }] });
    const [entry] = await loadHistory(storage, HOST);
    expect(entry.type === 'constructor' && entry.sort).toEqual(expected);
  });

  it('starts a new list over a stored text that is not JSON, and passes other storage failures on', async () => {
    const storage = createMemoryStorage();
    storage.texts.set(`vaq_${HOST}`, '[{"type":"constructor",');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await loadHistory(storage, HOST)).toEqual([]);
    await addHistoryEntry(storage, HOST, search('a'));
    warn.mockRestore();
    expect(titles(await loadHistory(storage, HOST))).toEqual(['a/10']);

    vi.spyOn(storage, 'set').mockRejectedValueOnce(new DOMException('quota', 'QuotaExceededError'));
    await expect(addHistoryEntry(storage, HOST, search('b'))).rejects.toThrow('quota');
    vi.spyOn(storage, 'get').mockRejectedValueOnce(new Error('storage unavailable'));
    await expect(addHistoryEntry(storage, HOST, search('c'))).rejects.toThrow('storage unavailable');
    expect(titles(await loadHistory(storage, HOST))).toEqual(['a/10']);
  });
});
