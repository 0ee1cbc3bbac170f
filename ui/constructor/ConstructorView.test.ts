import { afterEach, describe, expect, it, vi } from 'vitest';
import { enableAutoUnmount, flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { mountWithApp } from '../test/mountWithApp';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useDesktopUpdaterStore } from '../updater/useDesktopUpdaterStore';
import ConstructorView from './ConstructorView.vue';
// The view loads its results area on its own; loaded here first, it is ready when the view asks.
import './SearchResults.vue';
import { useClusterDataStore } from './useClusterDataStore';
import { useConstructorStore } from './useConstructorStore';
import { createPinia, setActivePinia } from 'pinia';
import { registerPlatformContext } from '../platform/platformContext';

const HOST = 'http://127.0.0.1:9200';
const catalog = { products: { aliases: { catalog: {}, 'shop-products': {} } }, customers: { aliases: {} }, orders: { aliases: {} } };
const manyFields = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`f${String(i).padStart(2, '0')}`, { type: 'keyword' }]));
const mapping = {
  products: {
    mappings: {
      properties: {
        name: { type: 'text' },
        in_stock: { type: 'boolean' },
        variants: { type: 'nested', properties: { color: { type: 'keyword' } } },
        ...manyFields,
      },
    },
  },
};

type Handler = (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;
const defaultHandler: Handler = (req) => {
  if (req.url.endsWith('/_alias')) return jsonResponse(200, catalog);
  if (req.url.endsWith('/_mapping')) return jsonResponse(200, mapping);
  return jsonResponse(200, { hits: { total: { value: 1 }, hits: [{ _id: 'p1', _source: { name: 'x' } }] } });
};

enableAutoUnmount(afterEach);
afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

async function mountView(options: { handler?: Handler; host?: string; confirm?: boolean } = {}) {
  const http = createMemoryHttp(options.handler ?? defaultHandler);
  const platform = createMemoryPlatformContext({ http, platform: { confirm: async () => options.confirm ?? true } });
  registerPlatformContext(platform);
  const pinia = createPinia();
  setActivePinia(pinia);
  const connection = useConnectionStore();
  connection.host = options.host ?? HOST;
  connection.status = 'connected';
  const { wrapper } = mountWithApp(ConstructorView, { platform, pinia, attach: true });
  await flushPromises();
  return { wrapper: wrapper as VueWrapper, http, store: useConstructorStore(), clusterData: useClusterDataStore(), connection };
}

const indexInput = (w: VueWrapper) => w.get<HTMLInputElement>('#index-input');
const status = (w: VueWrapper) => w.find('[data-testid="index-status"]');
const listShown = (w: VueWrapper) => w.find('[data-testid="index-list"]').exists();
const rowInputs = (w: VueWrapper, selector: string) => w.findAll<HTMLInputElement>(`.filter-row ${selector} input`);

async function chooseIndex(w: VueWrapper, name: string) {
  await indexInput(w).trigger('focus');
  await w.get(`.index-suggestions__pick[data-name="${name}"]`).trigger('mousedown');
  await flushPromises();
  // The results area comes with the form once an index is chosen; its code loads on its own.
  await vi.waitFor(() => expect(w.find('.results-viewer').exists()).toBe(true));
}

describe('ConstructorView index picker', () => {
  it('asks for a host first and loads the catalog when shown with a host', async () => {
    const { wrapper, http } = await mountView({ host: '' });
    expect(status(wrapper).text()).toBe('Enter a cluster URL in the bar above, then click Connect.');
    expect(http.requests).toHaveLength(0);

    const connected = await mountView();
    expect(connected.http.requests.map((r) => r.url)).toEqual([`${HOST}/_alias`]);
    expect(status(connected.wrapper).exists()).toBe(false);
    expect(listShown(connected.wrapper)).toBe(true);
  });

  it('shows the catalog error detail instead of the index row', async () => {
    const { wrapper } = await mountView({ handler: () => jsonResponse(403, { error: 'forbidden' }) });
    expect(status(wrapper).text()).toBe('HTTP 403');
    expect(wrapper.find('#index-input').exists()).toBe(false);
  });

  it('filters the list while typing, keeps it while focused, and hides it after a pick though the input keeps focus', async () => {
    const { wrapper, store } = await mountView();
    await indexInput(wrapper).trigger('focus');
    await indexInput(wrapper).setValue('cat');
    // The alias is kept for its name without its index, whose name does not match.
    expect(wrapper.findAll('.index-suggestions__pick').map((a) => a.text())).toEqual(['catalog']);
    await wrapper.get('[data-mode="indexList"]').trigger('click');
    expect(wrapper.findAll('.index-suggestions__pick').map((a) => a.text())).toEqual(['products', 'catalog']);
    const press = await wrapper.get('.index-suggestions__pick[data-name="catalog"]').trigger('mousedown');
    expect(press).toBeUndefined();
    await flushPromises();
    expect(store.query.index).toBe('catalog');
    expect(listShown(wrapper)).toBe(false);
    await indexInput(wrapper).setValue('catalo');
    expect(listShown(wrapper)).toBe(true);
    await indexInput(wrapper).trigger('blur');
    expect(listShown(wrapper)).toBe(true);
    await indexInput(wrapper).setValue('catalog');
    expect(listShown(wrapper)).toBe(false);
  });

  it('closes the list on leaving the field only after the press that left it is released', async () => {
    const { wrapper, http } = await mountView();
    await chooseIndex(wrapper, 'products');
    const input = indexInput(wrapper).element;
    input.focus();
    await flushPromises();
    expect(listShown(wrapper)).toBe(true);
    const search = wrapper.get('#btn-search').element;
    search.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    input.blur();
    await flushPromises();
    expect(listShown(wrapper)).toBe(true);
    search.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    search.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    await flushPromises();
    expect(listShown(wrapper)).toBe(false);
    expect(http.requests.filter((r) => r.url.endsWith('/_search'))).toHaveLength(1);

    input.focus();
    input.blur();
    await flushPromises();
    expect(listShown(wrapper)).toBe(false);
  });

  it('keeps the focus in the index field on a press in the list, except on its scroll box', async () => {
    const { wrapper } = await mountView();
    await indexInput(wrapper).trigger('focus');
    const pressKept = (selector: string) => {
      const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
      wrapper.get(selector).element.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(pressKept('[data-mode="indexList"]')).toBe(true);
    expect(pressKept('.index-suggestions__table th')).toBe(true);
    expect(pressKept('.index-suggestions__box')).toBe(false);
    expect(pressKept('.index-suggestions__pick[data-name="catalog"]')).toBe(true);
  });

  it('says the cluster has no indexes and clears an entered index', async () => {
    const { wrapper, store, clusterData } = await mountView();
    await chooseIndex(wrapper, 'products');
    store.addFilter();
    const respond = vi.spyOn(useConnectionStore().authenticatedHttp, 'request');
    respond.mockResolvedValue(jsonResponse(200, {}));
    clusterData.reset();
    await clusterData.loadIndexes();
    await flushPromises();
    expect(store.query).toMatchObject({ index: '', parts: [] });
    expect(status(wrapper).text()).toBe('Elasticsearch has no indexes.');
  });

  it('keeps the form through failed catalog reloads and the reload after them; only an empty catalog clears it', async () => {
    const { wrapper, store, clusterData } = await mountView();
    await chooseIndex(wrapper, 'products');
    store.addFilter();
    store.addSourceField('name');
    const respond = vi.spyOn(useConnectionStore().authenticatedHttp, 'request');
    const form = { index: 'products', parts: [expect.anything()], sourceFields: ['name'] };

    respond.mockRejectedValueOnce(new Error('Connection refused'));
    await clusterData.loadIndexes();
    await flushPromises();
    expect(status(wrapper).text()).toBe('Connection refused');
    expect(store.query).toMatchObject(form);

    let answer: (reply: HttpResponse) => void = () => {};
    respond.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const pending = clusterData.loadIndexes();
    await flushPromises();
    expect(store.query).toMatchObject(form);
    answer(jsonResponse(500, {}));
    await pending;
    await flushPromises();
    expect(store.query).toMatchObject(form);

    respond.mockResolvedValueOnce(jsonResponse(200, catalog));
    await clusterData.loadIndexes();
    await flushPromises();
    expect(indexInput(wrapper).element.value).toBe('products');

    respond.mockResolvedValueOnce(jsonResponse(200, {}));
    await clusterData.loadIndexes();
    await flushPromises();
    expect(store.query).toMatchObject({ index: '', parts: [], sourceFields: [] });
  });

  it('shows "No results" right after choosing an index, before any search', async () => {
    const { wrapper } = await mountView();
    await chooseIndex(wrapper, 'products');
    expect(wrapper.find('.results-viewer__empty').text()).toBe('No results');
  });
});

describe('ConstructorView filters and fields', () => {
  it('offers at most 30 row hints, picks with the keys and marks unknown fields', async () => {
    const { wrapper, store } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.query-filters__add').trigger('click');
    const field = rowInputs(wrapper, '.filter-row__field')[0];
    await field.trigger('focus');
    expect(wrapper.findAll('.filter-row .field-hints__item')).toHaveLength(30);
    await field.setValue('variants');
    await field.trigger('keyup', { key: 'ArrowDown' });
    await field.trigger('keyup', { key: 'Enter' });
    expect(store.query.parts[0]).toMatchObject({ field: 'variants.color', nestedPath: 'variants' });
    expect(wrapper.find('.filter-row .field-hints').exists()).toBe(false);
    expect(wrapper.get('.filter-row__nested').text()).toBe('nested: variants');
    await field.setValue('nope');
    expect(field.classes()).toContain('is-wrong-field');
    expect(wrapper.find('.filter-row__nested').exists()).toBe(false);
  });

  it('keeps a row\'s open hint list with that row when a row above it is removed', async () => {
    const { wrapper } = await mountView();
    await chooseIndex(wrapper, 'products');
    for (const field of ['name', 'variants', 'in_stock']) {
      await wrapper.get('.query-filters__add').trigger('click');
      await rowInputs(wrapper, '.filter-row__field').at(-1)!.setValue(field);
    }
    await rowInputs(wrapper, '.filter-row__field')[1].trigger('focus');
    const openHints = () => wrapper.findAll('.filter-row').map((row) => row.findAll('.field-hints__name').map((hint) => hint.text()));
    expect(openHints()).toEqual([[], ['variants.color'], []]);
    await wrapper.findAll('.filter-row')[0].get('.icon-remove-button').trigger('click');
    expect(openHints()).toEqual([['variants.color'], []]);
    expect(rowInputs(wrapper, '.filter-row__field').map((input) => input.element.value)).toEqual(['variants', 'in_stock']);
  });

  it('shows a boolean chooser for boolean fields except with terms, and range bounds for range', async () => {
    const { wrapper, store } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.query-filters__add').trigger('click');
    await rowInputs(wrapper, '.filter-row__field')[0].setValue('in_stock');
    expect(wrapper.find('.filter-row__boolean').exists()).toBe(true);
    await wrapper.get('.filter-row__boolean').setValue('true');
    expect(store.query.parts[0].value).toBe('true');
    await wrapper.get('.filter-row__filter-type').setValue('terms');
    expect(wrapper.find('.filter-row__boolean').exists()).toBe(false);
    expect(rowInputs(wrapper, '.filter-row__value')[0].attributes('placeholder')).toBe('value1, value2, …');
    await wrapper.get('.filter-row__filter-type').setValue('range');
    expect(wrapper.findAll('.filter-row__range-op')).toHaveLength(2);
  });

  it('field picker: Enter adds and stays open, Enter on nothing closes, editing onto a chosen name removes the chip', async () => {
    const { wrapper, store, clusterData } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.source-fields__all').trigger('click');
    const input = () => wrapper.get<HTMLInputElement>('.source-fields__input input');
    await input().setValue('name');
    await input().trigger('keyup', { key: 'Enter' });
    await input().setValue('custom.field');
    expect(input().classes()).toContain('is-wrong-field');
    await input().trigger('keyup', { key: 'Enter' });
    expect(store.query.sourceFields).toEqual(['name', 'custom.field']);
    await input().setValue('qqqq');
    await input().trigger('keyup', { key: 'Escape' });
    expect(wrapper.find('.source-fields__input').exists()).toBe(false);
    await wrapper.findAll('.source-fields__chip-name')[1].trigger('click');
    expect(input().element.value).toBe('custom.field');
    await input().setValue('name');
    await input().trigger('keyup', { key: 'Enter' });
    expect(store.query.sourceFields).toEqual(['name']);

    clusterData.clearMapping();
    await wrapper.get('.source-fields__add').trigger('click');
    await input().trigger('keyup', { key: 'Enter' });
    expect(wrapper.find('.source-fields__input').exists()).toBe(false);
    expect(store.query.sourceFields).toEqual(['name']);
  });
});

describe('ConstructorView with a large field list', () => {
  it('puts the picker\'s hints on the page fifty at a time, more as it scrolls or the keys reach the end', async () => {
    const wide = { products: { mappings: { properties: Object.fromEntries(Array.from({ length: 250 }, (_, i) => [`w${i}`, { type: 'long' }])) } } };
    const { wrapper } = await mountView({ handler: (req) => (req.url.endsWith('/_mapping') ? jsonResponse(200, wide) : defaultHandler(req)) });
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.source-fields__all').trigger('click');
    const items = () => wrapper.findAll('.source-fields .field-hints__item');
    expect(items()).toHaveLength(50);
    const input = wrapper.get('.source-fields__input input');
    for (let i = 0; i < 49; i++) await input.trigger('keyup', { key: 'ArrowDown' });
    expect(items()).toHaveLength(99);
    expect(items()[49].classes()).toContain('is-highlighted');
    const list = wrapper.get('.source-fields .field-hints').element as HTMLElement;
    Object.defineProperties(list, { scrollHeight: { value: 4000, configurable: true }, clientHeight: { value: 300, configurable: true } });
    list.scrollTop = 3700;
    await wrapper.get('.source-fields .field-hints').trigger('scroll');
    expect(items()).toHaveLength(149);
    await input.setValue('w24');
    expect(items().map((li) => li.find('.field-hints__name').text())).toEqual(['w24', ...Array.from({ length: 10 }, (_, i) => `w24${i}`)]);
  });
});

describe('ConstructorView toolbar', () => {
  it('">" before any search moves to page 2 and searches; the preview shows and copies the command', async () => {
    const { wrapper, store, http } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.search-toolbar__next').trigger('click');
    await flushPromises();
    expect(store.query.page).toBe(2);
    expect(JSON.parse(http.requests.at(-1)!.body!)).toMatchObject({ from: 10 });
    expect(wrapper.get('.search-toolbar__pages').text()).toBe('of 1');

    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await wrapper.get('.search-toolbar__toggle-preview').trigger('click');
    expect(wrapper.get('[data-testid="query-preview"]').text()).toContain(`curl -sS -X POST "${HOST}/products/_search"`);
    await wrapper.get('.search-toolbar__copy').trigger('click');
    await flushPromises();
    expect(writeText).toHaveBeenCalledWith(store.queryPreviewCurl);
    expect(wrapper.get('.search-toolbar__copy').text()).toBe('Copied');
  });

  it('Enter in the index, a filter value, a range bound, the size or the page runs the search', async () => {
    const { wrapper, http, store } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.query-filters__add').trigger('click');
    await wrapper.get('.query-filters__add').trigger('click');
    await wrapper.findAll('.filter-row__filter-type')[1].setValue('range');
    const searches = () => http.requests.filter((r) => r.url.endsWith('/_search')).length;
    const fields: Array<[string, () => ReturnType<VueWrapper['get']>]> = [
      ['index', () => indexInput(wrapper)],
      ['value', () => rowInputs(wrapper, '.filter-row__value')[0]],
      ['range bound', () => wrapper.get('input[data-bound="to"]')],
      ['size', () => wrapper.get('#size-input')],
      ['page', () => wrapper.get('#page-input')],
    ];
    for (const [name, field] of fields) {
      const before = searches();
      await field().trigger('keydown', { key: 'a' });
      await field().trigger('keydown', { key: 'Enter', isComposing: true });
      await flushPromises();
      expect(searches(), `${name} without Enter`).toBe(before);
      await field().trigger('keydown', { key: 'Enter' });
      await flushPromises();
      expect(searches(), name).toBe(before + 1);
    }
    await indexInput(wrapper).trigger('focus');
    await indexInput(wrapper).trigger('keydown', { key: 'Enter' });
    expect(listShown(wrapper)).toBe(false);
    expect(store.query.page).toBe(1);
  });

  it('disables "<" on the first page and ">" on the last page of a known total', async () => {
    const total = (n: number) => jsonResponse(200, { hits: { total: { value: n }, hits: [] } });
    let hits = 25;
    const { wrapper, store } = await mountView({ handler: (req) => (req.url.endsWith('_search') ? total(hits) : defaultHandler(req)) });
    await chooseIndex(wrapper, 'products');
    const disabled = () => [wrapper.get('.search-toolbar__prev'), wrapper.get('.search-toolbar__next')].map((b) => (b.element as HTMLButtonElement).disabled);
    expect(disabled()).toEqual([true, false]);
    await wrapper.get('.search-toolbar__next').trigger('click');
    await flushPromises();
    expect(disabled()).toEqual([false, false]);
    await wrapper.get('.search-toolbar__next').trigger('click');
    await flushPromises();
    expect([store.query.page, disabled()]).toEqual([3, [false, true]]);
    hits = 0;
    await wrapper.get('#btn-search').trigger('click');
    await flushPromises();
    expect(disabled()).toEqual([false, false]);
  });

  it('hiding the preview scrolls up by its height and 18 pixels, never above the top', async () => {
    const { wrapper } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.search-toolbar__toggle-preview').trigger('click');
    const preview = wrapper.get('[data-testid="query-preview"]').element as HTMLElement;
    Object.defineProperty(preview, 'offsetHeight', { value: 300, configurable: true });
    const scrollTo = vi.spyOn(window, 'scrollTo').mockImplementation(() => {});
    Object.defineProperty(window, 'scrollY', { value: 500, configurable: true });
    await wrapper.get('.search-toolbar__toggle-preview').trigger('click');
    await flushPromises();
    expect(wrapper.find('[data-testid="query-preview"]').exists()).toBe(false);
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 182 });
    await wrapper.get('.search-toolbar__toggle-preview').trigger('click');
    Object.defineProperty(window, 'scrollY', { value: 10, configurable: true });
    await wrapper.get('.search-toolbar__toggle-preview').trigger('click');
    await flushPromises();
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 0 });
    Object.defineProperty(window, 'scrollY', { value: 0, configurable: true });
  });

  it('shows the scroll-to-top button from 100 pixels down, higher while the update banner shows', async () => {
    const { wrapper } = await mountView();
    const scrollTo = vi.spyOn(window, 'scrollTo').mockImplementation(() => {});
    const scrollBy = async (y: number) => {
      Object.defineProperty(window, 'scrollY', { value: y, configurable: true });
      window.dispatchEvent(new Event('scroll'));
      await flushPromises();
    };
    await scrollBy(99);
    expect(wrapper.find('.scroll-to-top').exists()).toBe(false);
    await scrollBy(100);
    expect(wrapper.get('.scroll-to-top').classes()).not.toContain('scroll-to-top--raised');
    useDesktopUpdaterStore().visible = true;
    await flushPromises();
    expect(wrapper.get('.scroll-to-top').classes()).toContain('scroll-to-top--raised');
    await wrapper.get('.scroll-to-top').trigger('click');
    expect(scrollTo).toHaveBeenCalledWith({ top: 0, behavior: 'smooth' });
    await scrollBy(0);
  });

  it('keeps "Copy" when the clipboard refuses', async () => {
    const { wrapper } = await mountView();
    await chooseIndex(wrapper, 'products');
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => Promise.reject(new Error('denied'))) }, configurable: true });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await wrapper.get('.search-toolbar__toggle-preview').trigger('click');
    await wrapper.get('.search-toolbar__copy').trigger('click');
    await flushPromises();
    expect(wrapper.get('.search-toolbar__copy').text()).toBe('Copy');
  });

  it('shows a rejected search as the pretty error detail and keeps the form', async () => {
    const { wrapper, store } = await mountView({
      handler: (req) => (req.url.endsWith('_search') ? jsonResponse(400, { error: { type: 'x' }, status: 400 }) : defaultHandler(req)),
    });
    await chooseIndex(wrapper, 'products');
    await wrapper.get('.query-filters__add').trigger('click');
    await wrapper.get('#btn-search').trigger('click');
    await flushPromises();
    expect(wrapper.get('.results-viewer__error').text()).toBe('{\n  "error": {\n    "type": "x"\n  },\n  "status": 400\n}');
    expect(store.query.parts).toHaveLength(1);
  });
});

describe('ConstructorView sort rows', () => {
  it('offers the sortable fields, picks one, and sends the rows as the sort', async () => {
    const { wrapper, http } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('[data-testid="sort-add"]').trigger('click');
    await wrapper.get('[data-testid="sort-add"]').trigger('click');
    const fields = wrapper.findAll<HTMLInputElement>('[data-testid="sort-field"]');
    expect(fields).toHaveLength(2);

    await fields[0].trigger('focus');
    const offered = wrapper.findAll('.sort-row .field-hints__name').map((hint) => hint.text());
    expect(offered).toContain('in_stock');
    expect(offered).toContain('f00');
    expect(offered).toContain('variants.color');
    expect(offered).not.toContain('name');
    await wrapper.findAll('.sort-row .field-hints__item').find((hint) => hint.text().startsWith('in_stock'))!.trigger('mousedown');
    expect(fields[0].element.value).toBe('in_stock');
    await wrapper.findAll('[data-testid="sort-order"]')[0].setValue('desc');
    await fields[1].setValue('f01');
    await wrapper.findAll('.sort-row__missing')[1].setValue('_first');

    await wrapper.get('#btn-search').trigger('click');
    await flushPromises();
    const search = http.requests.find((r) => r.url.endsWith('/_search'))!;
    expect(JSON.parse(search.body as string).sort).toEqual([{ in_stock: { order: 'desc' } }, { f01: { order: 'asc', missing: '_first' } }]);

    await wrapper.findAll('.sort-row .icon-remove-button')[0].trigger('click');
    expect(wrapper.findAll<HTMLInputElement>('[data-testid="sort-field"]').map((f) => f.element.value)).toEqual(['f01']);
  });

  it('sorts on a field inside a nested object with its path, typed or picked, and drops the path when the field changes', async () => {
    const { wrapper, http } = await mountView();
    await chooseIndex(wrapper, 'products');
    await wrapper.get('[data-testid="sort-add"]').trigger('click');
    const field = wrapper.get<HTMLInputElement>('[data-testid="sort-field"]');
    await field.setValue('variants.color');
    await wrapper.get('#btn-search').trigger('click');
    await flushPromises();
    const sorts = () => http.requests.filter((r) => r.url.endsWith('/_search')).map((r) => JSON.parse(r.body as string).sort);
    expect(sorts().at(-1)).toEqual([{ 'variants.color': { order: 'asc', nested: { path: 'variants' } } }]);

    await field.setValue('in_stock');
    await wrapper.get('#btn-search').trigger('click');
    await flushPromises();
    expect(sorts().at(-1)).toEqual([{ in_stock: { order: 'asc' } }]);
  });
});
