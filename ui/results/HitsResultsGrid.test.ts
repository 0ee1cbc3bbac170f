import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { mountWithApp } from '../test/mountWithApp';
import { CARD_BLOCK_SIZE } from './cardBlocks';
import HitsResultsGrid from './HitsResultsGrid.vue';

const hits = [0, 1, 2, 3].map((i) => ({ _id: `d${i}`, _source: { n: i, nested: { k: i } } }));

function setup(collapsed: Record<number, boolean> = {}) {
  const { wrapper } = mountWithApp(HitsResultsGrid, { props: { hits, collapsed }, attach: true });
  return { wrapper: wrapper as VueWrapper };
}

const body = (w: VueWrapper, pos: number) => w.find(`[data-result-pos="${pos}"] .hits-grid__body`);

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('HitsResultsGrid keyboard movement', () => {
  it.each([
    ['S moves to the next open card, skipping collapsed ones', 0, 'KeyS', 3],
    ['W moves to the previous open card', 3, 'KeyW', 0],
    ['W on the first open card does nothing', 0, 'KeyW', 0],
    ['S on the last open card does nothing', 3, 'KeyS', 3],
    ['a key other than W or S does nothing', 0, 'KeyD', 0],
  ])('%s', async (_n, from, code, to) => {
    const { wrapper } = setup({ 1: true, 2: true });
    const scroll = vi.spyOn(window, 'scrollTo').mockImplementation(() => {});
    (body(wrapper, from).element as HTMLElement).focus();
    // The physical key counts, not the character a keyboard layout gives it.
    await body(wrapper, from).trigger('keydown', { code, key: 'ц' });
    expect(document.activeElement).toBe(body(wrapper, to).element);
    expect(scroll).toHaveBeenCalledTimes(from === to ? 0 : 1);
  });

  it('does not let a press on a fold control reach the card body, and folds by class only', async () => {
    const { wrapper } = setup();
    const toggle = wrapper.find('[data-result-pos="0"] .json-toggle');
    const item = toggle.element.parentElement!;
    await toggle.trigger('mousedown');
    expect(document.activeElement).not.toBe(body(wrapper, 0).element);
    await toggle.trigger('click');
    expect(item.classList.contains('is-collapsed')).toBe(true);
    expect(toggle.attributes('aria-expanded')).toBe('false');
    expect(wrapper.emitted('toggle-collapsed')).toBeUndefined();
    await toggle.trigger('click');
    expect(item.classList.contains('is-collapsed')).toBe(false);
    await body(wrapper, 0).find('.json-key').trigger('mousedown');
    expect(document.activeElement).toBe(body(wrapper, 0).element);
  });

  it('asks the caller to open a collapsed card and focuses its body', async () => {
    const { wrapper } = setup({ 2: true });
    await wrapper.find('[data-result-pos="2"] .hits-grid__header').trigger('click');
    expect(wrapper.emitted('toggle-collapsed')).toEqual([[2]]);
    expect(body(wrapper, 2).exists()).toBe(false);
  });
});

describe('HitsResultsGrid buttons', () => {
  it('copies the hit as indented JSON and shows "Copied" on that card for two seconds', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { wrapper } = setup();
    const copy = (pos: number) => wrapper.find(`[data-result-pos="${pos}"] .hits-grid__copy`);
    await copy(1).trigger('click');
    await flushPromises();
    expect(writeText).toHaveBeenCalledWith(JSON.stringify(hits[1], null, 2));
    expect(copy(1).text()).toBe('Copied');
    await copy(2).trigger('click');
    await flushPromises();
    expect([copy(1).text(), copy(2).text()]).toEqual(['Copy', 'Copied']);
    vi.advanceTimersByTime(2000);
    await flushPromises();
    expect(copy(2).text()).toBe('Copy');
  });

  it('leaves the label alone when the clipboard refuses', async () => {
    Object.defineProperty(navigator, 'clipboard', {
      value: { writeText: vi.fn(async () => Promise.reject(new Error('denied'))) },
      configurable: true,
    });
    const { wrapper } = setup();
    await wrapper.find('.hits-grid__copy').trigger('click');
    await flushPromises();
    expect(wrapper.find('.hits-grid__copy').text()).toBe('Copy');
  });
});

describe('HitsResultsGrid with many cards', () => {
  /** An observer the test drives: `show(block)` reports that block's box as near the view. */
  function stubObserver() {
    const observed = new Set<Element>();
    let report: IntersectionObserverCallback = () => {};
    class Observer {
      constructor(callback: IntersectionObserverCallback) {
        report = callback;
      }
      observe(el: Element) {
        observed.add(el);
      }
      unobserve(el: Element) {
        observed.delete(el);
      }
      disconnect() {
        observed.clear();
      }
    }
    vi.stubGlobal('IntersectionObserver', Observer);
    return {
      show(block: number) {
        const target = [...observed].find((el) => (el as HTMLElement).dataset.block === String(block))!;
        report([{ target, isIntersecting: true } as unknown as IntersectionObserverEntry], {} as IntersectionObserver);
      },
    };
  }

  const many = Array.from({ length: 100 }, (_, i) => ({ _id: `d${i}`, _source: { n: i, tags: ['a', 'b', 'c'], nested: { k: i } } }));
  const drawn = (w: VueWrapper) => w.findAll('.hits-grid__card').map((c) => Number(c.attributes('data-result-pos')));

  afterEach(() => vi.unstubAllGlobals());

  const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);
  const blocks = Math.ceil(100 / CARD_BLOCK_SIZE);

  it('draws the first cards, stands in for the rest and draws a block when it comes near the view', async () => {
    const observer = stubObserver();
    const { wrapper } = mountWithApp(HitsResultsGrid, { props: { hits: many }, attach: true });
    const first = drawn(wrapper);
    expect(first.length % CARD_BLOCK_SIZE).toBe(0);
    expect(first.length).toBeLessThan(50);
    expect(first).toEqual(range(0, first.length));
    const placeholders = () => wrapper.findAll('.hits-grid__placeholder').map((p) => Number(p.attributes('data-block')));
    expect(placeholders()).toEqual(range(first.length / CARD_BLOCK_SIZE, blocks));
    observer.show(blocks - 1);
    await flushPromises();
    expect(drawn(wrapper)).toEqual([...first, ...range((blocks - 1) * CARD_BLOCK_SIZE, 100)]);
    expect(placeholders()).toEqual(range(first.length / CARD_BLOCK_SIZE, blocks - 1));
  });

  it('lets one stand-in hold the blocks far beyond the drawn ones, and gives them their own as it comes near', async () => {
    const observer = stubObserver();
    const hits = Array.from({ length: 600 }, (_, i) => ({ _id: `d${i}` }));
    const { wrapper } = mountWithApp(HitsResultsGrid, { props: { hits }, attach: true });
    const standIns = () =>
      wrapper.findAll('.hits-grid__placeholder').map((p) => ({
        block: Number(p.attributes('data-block')),
        cards: Number(p.attributes('data-cards')),
        shared: p.attributes('data-shared') !== undefined,
      }));
    // Every hit is drawn or held by exactly one stand-in, whatever has been separated so far.
    const heldOnce = () => {
      const list = standIns();
      expect(drawn(wrapper).length + list.reduce((sum, p) => sum + p.cards, 0)).toBe(600);
      expect(list.map((p) => p.block)).toEqual([...new Set(list.map((p) => p.block))].sort((a, b) => a - b));
    };
    heldOnce();
    const shared = () => standIns().find((p) => p.shared);
    const first = shared()!;
    expect(standIns().length).toBeLessThan(40);
    observer.show(first.block);
    await flushPromises();
    heldOnce();
    expect(shared()!.block).toBeGreaterThan(first.block);
    // Near the view again and again, until every block has a stand-in of its own.
    for (let i = 0; i < 100 && shared(); i++) {
      observer.show(shared()!.block);
      await flushPromises();
    }
    expect(shared()).toBeUndefined();
    heldOnce();
    observer.show(99);
    await flushPromises();
    expect(drawn(wrapper).slice(-6)).toEqual(range(594, 600));
  });

  it('S on the last drawn card draws the next block and moves there', async () => {
    stubObserver();
    const { wrapper } = mountWithApp(HitsResultsGrid, { props: { hits: many }, attach: true });
    vi.spyOn(window, 'scrollTo').mockImplementation(() => {});
    const last = drawn(wrapper as VueWrapper).at(-1)!;
    (body(wrapper as VueWrapper, last).element as HTMLElement).focus();
    await body(wrapper as VueWrapper, last).trigger('keydown', { code: 'KeyS' });
    await flushPromises();
    expect(document.activeElement).toBe(body(wrapper as VueWrapper, last + 1).element);
  });
});

