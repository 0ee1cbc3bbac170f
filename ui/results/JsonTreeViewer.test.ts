import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import JsonTreeViewer from './JsonTreeViewer.vue';
import type { HighlightKind } from './highlight';

describe('JsonTreeViewer folding', () => {
  it('folds by switching a class on the shown item, without rendering the tree again', async () => {
    const wrapper = mount(JsonTreeViewer, { props: { data: { a: { b: [1, 2] }, c: 3 } } });
    const list = wrapper.element.querySelector('ul.json-tree')!;
    const toggle = wrapper.find('.json-toggle');
    const item = toggle.element.parentElement!;
    await toggle.trigger('click');
    await wrapper.vm.$nextTick();
    expect(item.classList.contains('is-collapsed')).toBe(true);
    expect(wrapper.element.querySelector('ul.json-tree')).toBe(list);
    expect(wrapper.find('.json-toggle').element.parentElement).toBe(item);

    // A new input renders from scratch, so everything is open again.
    await wrapper.setProps({ data: { a: { b: [1, 2] }, c: 4 } });
    expect(wrapper.element.querySelector('ul.json-tree')).not.toBe(list);
    expect(wrapper.find('.is-collapsed').exists()).toBe(false);
  });

  it('unfolds everything for a new input whose content is the same as before', async () => {
    const data = () => ({ a: { b: [1, 2] } });
    const wrapper = mount(JsonTreeViewer, { props: { data: data() } });
    await wrapper.find('.json-toggle').trigger('click');
    expect(wrapper.find('.is-collapsed').exists()).toBe(true);
    await wrapper.setProps({ data: data() });
    expect(wrapper.find('.is-collapsed').exists()).toBe(false);
  });

  it('puts the children of a branch left out of a large tree in on its first unfolding, then only folds', async () => {
    // 1,000 hits of 20 members each: more than a tree shows open, so the hits start folded.
    const filler = Object.fromEntries(Array.from({ length: 18 }, (_, i) => [`f${i}`, i]));
    const hits = Array.from({ length: 1000 }, (_, i) => ({ _id: `d${i}`, _source: { n: i, tags: ['a', 'b'] }, ...filler }));
    const wrapper = mount(JsonTreeViewer, { props: { data: { hits } } });
    const items = wrapper.element.querySelectorAll('li.json-root > ul > li > ul > li:not(.json-chunk)');
    expect(items).toHaveLength(200);
    const hit = items[5] as HTMLElement;
    expect(hit.querySelector('ul')!.children).toHaveLength(0);

    (hit.querySelector(':scope > .json-toggle') as HTMLElement).click();
    expect(hit.classList.contains('is-collapsed')).toBe(false);
    expect(hit.querySelector(':scope > .json-toggle')!.getAttribute('aria-expanded')).toBe('true');
    const list = hit.querySelector(':scope > ul')!;
    expect(list.children).toHaveLength(20);
    expect(list.children[1].textContent).toBe('"_source": {"n": 5,"tags": ["a","b"]},');

    (hit.querySelector(':scope > .json-toggle') as HTMLElement).click();
    (hit.querySelector(':scope > .json-toggle') as HTMLElement).click();
    expect(hit.querySelector(':scope > ul')).toBe(list);
    expect(list.querySelectorAll(':scope > li')).toHaveLength(20);
    // The other hits are still left out.
    expect(wrapper.element.querySelectorAll('[data-deferred]')).toHaveLength(199);
  });

  it('puts a chunk of a long folded list in when it comes near the view, in place of its placeholder', async () => {
    let report: IntersectionObserverCallback = () => {};
    const observed: Element[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: IntersectionObserverCallback) {
          report = callback;
        }
        observe(el: Element) {
          observed.push(el);
        }
        unobserve() {}
        disconnect() {}
      },
    );
    // 1,200 hits of 18 members: folded, 200 of them shown and five placeholders of 200.
    const filler = Object.fromEntries(Array.from({ length: 17 }, (_, i) => [`f${i}`, i]));
    const hits = Array.from({ length: 1200 }, (_, i) => ({ _id: `d${i}`, ...filler }));
    const wrapper = mount(JsonTreeViewer, { props: { data: { hits, more: 1 } }, attachTo: document.body });
    const list = (wrapper.element as HTMLElement).querySelector('li.json-root > ul > li > ul')!;
    const placeholders = [...list.querySelectorAll<HTMLElement>(':scope > .json-chunk')];
    expect(placeholders.map((p) => p.style.height)).toEqual(Array(5).fill(`${200 * 1.45}em`));
    expect(observed).toEqual(placeholders);

    report([{ target: placeholders[4], isIntersecting: true } as unknown as IntersectionObserverEntry], {} as IntersectionObserver);
    expect(list.children).toHaveLength(200 + 4 + 200);
    expect([...list.children].slice(200, 204).every((li) => li.className === 'json-chunk')).toBe(true);
    // The last hit of the list, folded, without a comma; the one before it with one.
    expect([list.children[402].textContent, list.lastElementChild!.textContent]).toEqual(['{},', '{}']);
    (list.lastElementChild!.querySelector('.json-toggle') as HTMLElement).click();
    expect(list.lastElementChild!.textContent!.startsWith('{"_id": "d1199","f0": 0,')).toBe(true);
    wrapper.unmount();
  });
});

describe('JsonTreeViewer reveal', () => {
  /** An observer that never reports: every chunk placeholder stays until something puts it in. */
  function keepChunksOut() {
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
  }

  type Viewer = { reveal(path: string): { item: HTMLElement; exact: boolean } | null };
  const filler = Object.fromEntries(Array.from({ length: 17 }, (_, i) => [`f${i}`, i]));
  // 1,200 hits: the tree starts with the hits folded, and hits beyond the first 200 in chunks.
  const hits = Array.from({ length: 1200 }, (_, i) => ({ _id: `d${i}`, _source: { n: i, tags: ['a', 'b'] }, ...filler }));
  const kinds = new Map<string, HighlightKind>([
    ['hits.5._source.n', 'changed'],
    ['hits.950._source.tags.1', 'onlyA'],
    ['hits.3.f2', 'onlyB'],
  ]);

  function mountLarge() {
    keepChunksOut();
    return mount(JsonTreeViewer, { props: { data: { hits }, pathHighlights: kinds }, attachTo: document.body });
  }

  /** Whether the item and every branch above it inside the tree are open. */
  const openUpTo = (item: Element) => {
    for (let li: Element | null = item.parentElement!.closest('li'); li; li = li.parentElement!.closest('li')) {
      if (li.classList.contains('is-collapsed')) return false;
    }
    return true;
  };

  it.each([
    ['inside a folded hit', 'hits.5._source.n', '5'],
    ['inside a hit not yet put in (a chunk of the long list)', 'hits.950._source.tags.1', '"b"'],
  ])('unfolds what lies above a highlighted path %s', (_name, path, text) => {
    const wrapper = mountLarge();
    const found = (wrapper.vm as unknown as Viewer).reveal(path);
    expect(found?.exact).toBe(true);
    expect(found!.item.getAttribute('data-path')).toBe(path);
    expect(found!.item.querySelector('.json-value, .json-string')!.textContent).toBe(text);
    expect(found!.item.isConnected && openUpTo(found!.item)).toBe(true);
    expect(found!.item.closest('.json-branch')!.querySelector(':scope > .json-toggle')!.getAttribute('aria-expanded')).toBe('true');
    // Only what leads to the path was unfolded.
    expect(wrapper.element.querySelectorAll('[data-deferred]').length).toBeGreaterThan(150);
    wrapper.unmount();
  });

  it('shows where a path the tree lacks would be: the nearest marked branch above it, unfolded', () => {
    const wrapper = mountLarge();
    const found = (wrapper.vm as unknown as Viewer).reveal('hits.3.f2.gone');
    expect(found?.exact).toBe(false);
    expect(found!.item.getAttribute('data-path')).toBe('hits.3.f2');
    expect(openUpTo(found!.item)).toBe(true);
    expect((wrapper.vm as unknown as Viewer).reveal('elsewhere.x')).toBeNull();
    wrapper.unmount();
  });

  it('finds member names with dots, quotes and markup as text', () => {
    const data = { 'a"b<c': { 'x.y': [1, { '"><img src=x>': 2 }] } };
    const wrapper = mount(JsonTreeViewer, {
      props: { data, pathHighlights: new Map<string, HighlightKind>([['a"b<c.x.y.1."><img src=x>', 'changed']]) },
    });
    (wrapper.element.querySelector('.json-toggle') as HTMLElement).click();
    const found = (wrapper.vm as unknown as Viewer).reveal('a"b<c.x.y.1."><img src=x>');
    expect(found?.exact).toBe(true);
    expect(found!.item.querySelector('.json-value')!.textContent).toBe('2');
    expect(wrapper.find('img').exists()).toBe(false);
    // The root's first branch had been folded by hand: revealing opened it again.
    expect(wrapper.find('.is-collapsed').exists()).toBe(false);
  });
});

afterEach(() => vi.unstubAllGlobals());
