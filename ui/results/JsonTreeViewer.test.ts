import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import JsonTreeViewer from './JsonTreeViewer.vue';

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

afterEach(() => vi.unstubAllGlobals());
