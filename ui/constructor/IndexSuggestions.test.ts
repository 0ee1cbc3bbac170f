import { describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import { mountWithApp } from '../test/mountWithApp';
import { NO_ALIAS_GROUP, type AliasGroup, type IndexEntry } from './indexCatalog';
import IndexSuggestions from './IndexSuggestions.vue';
import { PICK_LIST_FIRST_NAMES, PICK_LIST_MORE_NAMES } from './pickListBudget';

const names = Array.from({ length: 5000 }, (_, i) => `logs-${String(i).padStart(4, '0')}`);
const indexes: IndexEntry[] = names.map((name) => ({ name, aliases: [] }));
// The usual shape of a large cluster: almost every index in the one group without alias.
const aliases: AliasGroup[] = [{ name: 'current', indexes: ['logs-4999'] }, { name: NO_ALIAS_GROUP, indexes: names }];

function mountList(mode: 'groupByAlias' | 'indexList') {
  return mountWithApp(IndexSuggestions, { props: { indexes, aliases, mode } }).wrapper;
}

const picks = (w: ReturnType<typeof mountList>) => w.findAll('.index-suggestions__pick').length;

async function scrollTo(w: ReturnType<typeof mountList>, scrollTop: number, scrollHeight: number) {
  const box = w.get('.index-suggestions__box').element;
  Object.defineProperties(box, {
    scrollTop: { value: scrollTop, configurable: true, writable: true },
    scrollHeight: { value: scrollHeight, configurable: true },
    clientHeight: { value: 220, configurable: true },
  });
  await w.get('.index-suggestions__box').trigger('scroll');
}

describe('IndexSuggestions with a large catalog', () => {
  it.each(['groupByAlias', 'indexList'] as const)('draws the first names in %s mode, and more once scrolled near their end', async (mode) => {
    const w = mountList(mode);
    const first = picks(w);
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThanOrEqual(PICK_LIST_FIRST_NAMES);
    expect(w.find('.index-suggestions__pick[data-name="logs-0000"]').exists()).toBe(true);

    await scrollTo(w, 0, 3000);
    expect(picks(w)).toBe(first);
    await scrollTo(w, 2500, 3000);
    expect(picks(w)).toBeGreaterThan(first);
    expect(picks(w)).toBeLessThanOrEqual(PICK_LIST_FIRST_NAMES + PICK_LIST_MORE_NAMES);
  });

  it('goes back to the first names, scrolled to the top, when the filtered list changes', async () => {
    const w = mountList('indexList');
    const first = picks(w);
    await scrollTo(w, 2500, 3000);
    expect(picks(w)).toBeGreaterThan(first);
    await w.setProps({ indexes: indexes.slice(1) } as never);
    await nextTick();
    expect(picks(w)).toBe(first);
    expect(w.get('.index-suggestions__box').element.scrollTop).toBe(0);
    expect(w.find('.index-suggestions__pick[data-name="logs-0001"]').exists()).toBe(true);
  });

  it('stops growing once every name is drawn', async () => {
    const w = mountWithApp(IndexSuggestions, { props: { indexes: indexes.slice(0, 3), aliases, mode: 'indexList' } }).wrapper;
    await scrollTo(w, 0, 60);
    expect(picks(w)).toBe(3);
  });
});
