import { DOMWrapper, enableAutoUnmount, flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, jsonResponse, type HttpHandler } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import ServerDropdown from './ServerDropdown.vue';
import type { ServerEntry } from './serverEntry';
import { useConnectionStore } from './useConnectionStore';
import { useServersStore } from './useServersStore';

const tree: ServerEntry[] = [
  { id: 'g', name: 'Prod', is_group: true, fixed: false },
  { id: 'h1', name: 'EU', is_group: false, host: 'http://eu:9200', group_id: 'g' },
  { id: 'h2', name: 'US', is_group: false, host: 'http://us:9200', group_id: 'g' },
  { id: 'f', name: 'Pinned', is_group: true, fixed: true },
  { id: 'h3', name: 'Local', is_group: false, host: 'http://127.0.0.1:9200' },
];

function stubPointer(hover: boolean) {
  vi.spyOn(window, 'matchMedia').mockImplementation(
    (query: string) =>
      ({
        matches: query.includes('hover') ? hover : false,
        media: query,
        addEventListener() {},
        removeEventListener() {},
      }) as unknown as MediaQueryList,
  );
}

async function mountMenu(options: { host?: string; hover?: boolean; list?: ServerEntry[]; reply?: HttpHandler } = {}) {
  stubPointer(options.hover ?? true);
  const storage = createMemoryStorage({ serversPref: options.list ?? tree });
  const http = createMemoryHttp(options.reply ?? (() => jsonResponse(200, { version: { number: '2.19.6' } })));
  const { wrapper } = mountWithApp(ServerDropdown, {
    platform: createMemoryPlatformContext({ storage, http }),
    props: { attached: true },
    attach: true,
  });
  const servers = useServersStore();
  const connection = useConnectionStore();
  await servers.load();
  connection.host = options.host ?? '';
  await flushPromises();
  const body = new DOMWrapper(document.body);
  const open = async () => {
    await wrapper.get('[data-testid="servers-toggle"]').trigger('click');
    await flushPromises();
  };
  const menu = () => body.find('#vaq-servers-menu');
  return { wrapper, servers, connection, storage, http, body, open, menu };
}

enableAutoUnmount(afterEach);

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('ServerDropdown', () => {
  it.each([
    ['a saved host in a group', 'eu:9200', 'Prod / EU', false],
    ['an unsaved host', 'http://new:9200', 'Not saved', true],
    ['no host', '', 'Servers', false],
  ])('labels the toggle for %s', async (_name, host, label, offersSave) => {
    const { wrapper, open, body } = await mountMenu({ host });
    expect(wrapper.get('[data-testid="servers-toggle"]').attributes('aria-label')).toBe(label);
    await open();
    expect(body.find('[data-testid="save-host-button"]').exists()).toBe(offersSave);
  });

  it('saves the current host under a new alias from the add form', async () => {
    const { open, body, storage, menu } = await mountMenu({ host: 'new:9200' });
    await open();
    await body.get('[data-testid="save-host-button"]').trigger('click');
    const input = body.get('[data-testid="add-alias-input"]');
    expect(document.activeElement).toBe(input.element);
    await input.setValue('New');
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    const saved = (await storage.get('serversPref')) as ServerEntry[];
    expect(saved.at(-1)).toMatchObject({ name: 'New', host: 'http://new:9200' });
    expect(menu().exists()).toBe(true);
    expect(body.find('[data-testid="add-alias-input"]').exists()).toBe(false);
  });

  it.each([
    ['Escape', async () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a press outside', async () => document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))],
  ])('%s closes the menu and abandons the add form', async (_name, act) => {
    const { open, body, servers, menu } = await mountMenu({ host: 'new:9200' });
    await open();
    await body.get('[data-testid="add-group-button"]').trigger('click');
    servers.newAlias = 'half typed';
    await act();
    await flushPromises();
    expect(menu().exists()).toBe(false);
    expect([servers.addMode, servers.newAlias]).toEqual([null, '']);
  });

  it('hover mode: a group opens its flyout, which a press inside does not close, and closes after the pointer leaves', async () => {
    const { open, body, menu } = await mountMenu({ hover: true });
    await open();
    vi.useFakeTimers();
    await body.get('[data-testid="server-group-g"]').trigger('mouseenter');
    const flyout = body.get('[data-testid="group-flyout-g"]');
    expect(flyout.text()).toContain('EU');
    flyout.element.querySelector('.server-host')!.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    await flushPromises();
    expect(menu().exists()).toBe(true);

    await body.get('[data-testid="server-group-g"]').trigger('mouseleave');
    await vi.advanceTimersByTimeAsync(100);
    await body.get('[data-testid="group-flyout-g"]').trigger('mouseenter');
    await vi.advanceTimersByTimeAsync(200);
    expect(body.find('[data-testid="group-flyout-g"]').exists()).toBe(true);
    await body.get('[data-testid="group-flyout-g"]').trigger('mouseleave');
    await vi.advanceTimersByTimeAsync(130);
    expect(body.find('[data-testid="group-flyout-g"]').exists()).toBe(false);
  });

  it('hover mode: nested flyouts three levels deep stay open while the pointer moves between them and their hosts', async () => {
    const nested: ServerEntry[] = [
      { id: 'g', name: 'Prod', is_group: true, fixed: false },
      { id: 's', name: 'Sub', is_group: true, fixed: false, group_id: 'g' },
      { id: 'h1', name: 'EU', is_group: false, host: 'http://eu:9200', group_id: 'g' },
      { id: 'd', name: 'Deep', is_group: true, fixed: false, group_id: 's' },
      { id: 'h2', name: 'Mid', is_group: false, host: 'http://mid:9200', group_id: 's' },
      { id: 'h3', name: 'Bottom', is_group: false, host: 'http://bottom:9200', group_id: 'd' },
    ];
    const { open, body } = await mountMenu({ hover: true, list: nested });
    await open();
    vi.useFakeTimers();
    const flyout = (id: string) => body.find(`[data-testid="group-flyout-${id}"]`);
    const shown = () => ['g', 's', 'd'].filter((id) => flyout(id).exists());
    // The events a mouse gives: entering a child element fires no mouseenter on its container,
    // and flyouts sit at the end of the document, outside the flyout they belong to.
    const fire = async (selector: string, type: 'mouseenter' | 'mouseleave') => {
      await body.get(selector).trigger(type);
    };
    const settle = () => vi.advanceTimersByTimeAsync(200);

    await fire('[data-testid="server-group-g"]', 'mouseenter');
    await fire('[data-testid="server-group-g"]', 'mouseleave');
    await fire('[data-testid="group-flyout-g"]', 'mouseenter');
    // over "Sub" and on to the host "EU" below it, inside the same flyout
    await fire('[data-testid="server-group-s"]', 'mouseenter');
    await fire('[data-testid="server-group-s"]', 'mouseleave');
    await settle();
    expect(shown()).toEqual(['g']);

    // into Sub's flyout, then Deep's
    await fire('[data-testid="server-group-s"]', 'mouseenter');
    await fire('[data-testid="server-group-s"]', 'mouseleave');
    await fire('[data-testid="group-flyout-g"]', 'mouseleave');
    await fire('[data-testid="group-flyout-s"]', 'mouseenter');
    await fire('[data-testid="server-group-d"]', 'mouseenter');
    await fire('[data-testid="server-group-d"]', 'mouseleave');
    await fire('[data-testid="group-flyout-s"]', 'mouseleave');
    await fire('[data-testid="group-flyout-d"]', 'mouseenter');
    await settle();
    expect(shown()).toEqual(['g', 's', 'd']);
    expect(flyout('d').text()).toContain('Bottom');

    // back to the host "Mid" in Sub's flyout: only Deep's closes
    await fire('[data-testid="group-flyout-d"]', 'mouseleave');
    await fire('[data-testid="group-flyout-s"]', 'mouseenter');
    await settle();
    expect(shown()).toEqual(['g', 's']);

    // out of everything: all close
    await fire('[data-testid="group-flyout-s"]', 'mouseleave');
    await settle();
    expect(shown()).toEqual([]);
  });

  it('touch mode: a tap on the row expands the group inline, a tap on its actions does not', async () => {
    const { open, body } = await mountMenu({ hover: false });
    await open();
    const row = body.get('[data-testid="server-group-g"]');
    expect(row.text()).toContain('▸');
    await row.get('button[aria-label="Rename group"]').trigger('click');
    expect(body.find('.server-group__inline').exists()).toBe(false);
    await body.get('[data-testid="server-group-g"] button[aria-label="Cancel"]').trigger('click');
    await body.get('[data-testid="server-group-g"]').trigger('click');
    expect(body.get('.server-group__inline').text()).toContain('US');
    expect(body.find('[data-testid="group-flyout-g"]').exists()).toBe(false);
    await body.get('[data-testid="server-group-g"]').trigger('click');
    expect(body.find('.server-group__inline').exists()).toBe(false);
  });

  it('renames an entry in place', async () => {
    const { open, body, storage } = await mountMenu();
    await open();
    await body.get('.server-host button[aria-label="Rename host"]').trigger('click');
    const input = body.get<HTMLInputElement>('[data-testid="rename-input"]');
    expect(input.element.value).toBe('Local');
    await input.setValue('Laptop');
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(((await storage.get('serversPref')) as ServerEntry[]).at(-1)!.name).toBe('Laptop');
    expect(body.find('[data-testid="rename-input"]').exists()).toBe(false);
  });

  it('picking a host connects to it and closes the menu', async () => {
    const { open, body, connection, http, menu } = await mountMenu();
    await open();
    await body.get('[data-testid="server-host-h3"]').trigger('click');
    await flushPromises();
    expect(http.requests.filter((r) => !r.url.endsWith('/_alias')).map((r) => r.url)).toEqual(['http://127.0.0.1:9200']);
    expect(connection.status).toBe('connected');
    expect(menu().exists()).toBe(false);
  });

  it('a slow connect closes only the opening it was picked from, not the menu opened again meanwhile', async () => {
    let answer: () => void = () => {};
    const reply = () => new Promise<ReturnType<typeof jsonResponse>>((resolve) => {
      answer = () => resolve(jsonResponse(200, { version: { number: '2.19.6' } }));
    });
    const { open, body, connection, menu } = await mountMenu({ reply });
    await open();
    await body.get('[data-testid="server-host-h3"]').trigger('click');
    await flushPromises();
    expect([connection.status, menu().exists()]).toEqual(['connecting', true]);
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    await flushPromises();
    await open();
    answer();
    await flushPromises();
    expect([connection.status, menu().exists()]).toEqual(['connected', true]);
  });

  describe('keyboard', () => {
    const nested: ServerEntry[] = [
      { id: 'g', name: 'Prod', is_group: true, fixed: false },
      { id: 's', name: 'Sub', is_group: true, fixed: false, group_id: 'g' },
      { id: 'h1', name: 'EU', is_group: false, host: 'http://eu:9200', group_id: 'g' },
      { id: 'd', name: 'Deep', is_group: true, fixed: false, group_id: 's' },
      { id: 'h2', name: 'Mid', is_group: false, host: 'http://mid:9200', group_id: 's' },
      { id: 'h3', name: 'Bottom', is_group: false, host: 'http://bottom:9200', group_id: 'd' },
      { id: 'top', name: 'Local', is_group: false, host: 'http://127.0.0.1:9200' },
    ];

    function press(key: string, options: KeyboardEventInit = {}) {
      const target = document.activeElement ?? document.body;
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...options });
      target.dispatchEvent(event);
      return flushPromises();
    }
    const focused = () => {
      const el = document.activeElement as HTMLElement | null;
      if (el?.getAttribute('data-testid') === 'servers-toggle') return 'toggle';
      return ((el?.querySelector('.server-host__name') ?? el)?.textContent ?? '').replace(/\s+/g, ' ').trim();
    };
    const flyouts = (body: DOMWrapper<Element>) => ['g', 's', 'd'].filter((id) => body.find(`[data-testid="group-flyout-${id}"]`).exists());

    it('opening puts the focus on the first entry; arrows, Home and End move through the list and wrap, one tab stop at a time', async () => {
      const { open, menu } = await mountMenu({ list: nested });
      await open();
      const steps: Array<[string, string]> = [
        ['ArrowDown', 'Local'],
        ['ArrowDown', '+ Group'],
        ['ArrowDown', 'Prod'],
        ['ArrowUp', '+ Group'],
        ['ArrowUp', 'Local'],
        ['Home', '+ Group'],
        ['End', 'Local'],
      ];
      expect(focused()).toBe('Prod');
      for (const [key, expected] of steps) {
        await press(key);
        expect(focused(), key).toBe(expected);
      }
      const stops = menu().findAll('[role="menuitem"]').filter((item) => (item.element as HTMLElement).tabIndex === 0);
      expect(stops.map((item) => item.attributes('data-menu-entry-id'))).toEqual(['top']);
    });

    it('the button opens the menu on Down with the first entry and on Up with the last item', async () => {
      const { wrapper, menu } = await mountMenu({ list: nested });
      const toggle = wrapper.get<HTMLButtonElement>('[data-testid="servers-toggle"]');
      toggle.element.focus();
      await press('ArrowUp');
      expect([menu().exists(), toggle.attributes('aria-expanded'), focused()]).toEqual([true, 'true', 'Local']);
      await press('Escape');
      await press('ArrowDown');
      expect(focused()).toBe('Prod');
    });

    it('Right, Enter and Space open a group in its flyout; Left and Escape close only the innermost and return to its group', async () => {
      const { open, body, menu } = await mountMenu({ hover: true, list: nested });
      await open();
      const prod = () => body.get('[data-testid="server-group-g"] [role="menuitem"]');
      expect(prod().attributes('aria-expanded')).toBe('false');
      const steps: Array<[string, string, string[]]> = [
        ['ArrowRight', 'Sub', ['g']],
        ['Enter', 'Deep', ['g', 's']],
        [' ', 'Bottom', ['g', 's', 'd']],
        ['ArrowLeft', 'Deep', ['g', 's']],
        ['ArrowDown', 'Mid', ['g', 's']],
        ['Escape', 'Sub', ['g']],
        ['ArrowLeft', 'Prod', []],
        ['ArrowLeft', 'Prod', []],
      ];
      for (const [key, expected, open] of steps) {
        await press(key);
        expect([focused(), flyouts(body)], JSON.stringify(key)).toEqual([expected, open]);
        expect(menu().exists()).toBe(true);
      }
      await press('ArrowRight');
      expect(prod().attributes('aria-expanded')).toBe('true');
      await press('ArrowLeft');
      await press('Escape');
      expect([menu().exists(), focused()]).toEqual([false, 'toggle']);
    });

    it('a flyout that the pointer closes while the keyboard is in it leaves the focus on its group', async () => {
      const { open, body } = await mountMenu({ hover: true, list: nested });
      await open();
      await press('ArrowRight');
      expect(focused()).toBe('Sub');
      vi.useFakeTimers();
      await body.get('[data-testid="group-flyout-g"]').trigger('mouseenter');
      await body.get('[data-testid="group-flyout-g"]').trigger('mouseleave');
      await vi.advanceTimersByTimeAsync(130);
      expect([flyouts(body), focused()]).toEqual([[], 'Prod']);
    });

    it('touch screens: nested groups open inline inside each other, by tap and by key, and fold back one level at a time', async () => {
      const { open, body } = await mountMenu({ hover: false, list: nested });
      await open();
      const inline = () => body.findAll('.server-group__inline').map((el) => el.attributes('data-menu-group-id'));
      const steps: Array<[string, string, string[]]> = [
        ['ArrowRight', 'Sub', ['g']],
        ['ArrowRight', 'Deep', ['g', 's']],
        ['Enter', 'Bottom', ['g', 's', 'd']],
        ['ArrowLeft', 'Deep', ['g', 's']],
        ['ArrowDown', 'Mid', ['g', 's']],
        ['Escape', 'Sub', ['g']],
        ['ArrowLeft', 'Prod', []],
      ];
      for (const [key, expected, shown] of steps) {
        await press(key);
        expect([focused(), inline()], JSON.stringify(key)).toEqual([expected, shown]);
      }
      const tap = (id: string) => body.get(`[data-testid="server-group-${id}"]`).trigger('click');
      await tap('g');
      await tap('s');
      expect(inline()).toEqual(['g', 's']);
      await tap('s');
      expect(inline()).toEqual(['g']);
      await tap('s');
      await tap('g');
      expect(inline()).toEqual([]);
    });

    it.each(['Enter', ' '])('%j on a host picks it, closes the menu and gives the focus back to the button', async (key) => {
      const { open, connection, menu } = await mountMenu({ list: nested });
      await open();
      await press('End');
      await press(key);
      expect([connection.host, connection.status, menu().exists(), focused()]).toEqual(['http://127.0.0.1:9200', 'connected', false, 'toggle']);
    });

    it('F2 renames the entry in place and the focus comes back to it; Delete asks and removes it', async () => {
      const { open, body, storage } = await mountMenu({ list: nested });
      await open();
      await press('End');
      await press('F2');
      await new Promise((resolve) => setTimeout(resolve, 50));
      const input = body.get<HTMLInputElement>('[data-testid="rename-input"]');
      expect(document.activeElement).toBe(input.element);
      await input.setValue('Laptop');
      await press('Enter');
      expect([focused(), ((await storage.get('serversPref')) as ServerEntry[]).at(-1)!.name]).toEqual(['Laptop', 'Laptop']);

      await press('Delete');
      await flushPromises();
      expect(((await storage.get('serversPref')) as ServerEntry[]).map((e) => e.id)).not.toContain('top');
      expect(focused()).toBe('Prod');
    });

    it('Tab leaves the menu from an entry, but moves between the fields of the add form first', async () => {
      const { open, menu, body } = await mountMenu({ list: nested });
      await open();
      await press('Home');
      await press('Enter');
      const input = body.get<HTMLInputElement>('[data-testid="add-alias-input"]');
      expect(document.activeElement).toBe(input.element);
      await press('Tab');
      expect(menu().exists()).toBe(true);
      (body.get('.add-inline-form [aria-label="Cancel"]').element as HTMLElement).focus();
      await press('Tab');
      expect([menu().exists(), focused()]).toEqual([false, 'toggle']);

      await open();
      await press('Tab');
      expect([menu().exists(), focused()]).toEqual([false, 'toggle']);
    });
  });

  describe('drag and drop', () => {
    const dataTransfer = () => {
      const data = new Map<string, string>();
      return {
        dropEffect: 'move',
        effectAllowed: 'all',
        setData: (type: string, value: string) => data.set(type, value),
        getData: (type: string) => data.get(type) ?? '',
      };
    };

    function rowsOf(list: Element) {
      return Array.from(list.children).filter((el) => (el as HTMLElement).dataset.entryId !== undefined) as HTMLElement[];
    }

    it('a fixed group has no handle', async () => {
      const { open, menu } = await mountMenu();
      await open();
      const rows = rowsOf(menu().get('[data-parent-group-id="root"]').element);
      expect(rows.map((r) => [r.dataset.entryId, r.querySelector('[data-testid="drag-handle"]') !== null])).toEqual([
        ['g', true],
        ['f', false],
        ['h3', true],
      ]);
    });

    it('dropping a top-level host on a group row appends it to that group', async () => {
      const { open, body, storage } = await mountMenu();
      await open();
      const dt = dataTransfer();
      const handle = body.get('[data-entry-id="h3"] [data-testid="drag-handle"]');
      await handle.trigger('dragstart', { dataTransfer: dt });
      expect(dt.getData('text/plain')).toBe('h3');
      expect(body.get('[data-entry-id="h3"]').classes()).toContain('server-sortable__row--dragging');
      const row = body.get('[data-testid="server-group-g"]');
      await row.trigger('dragover', { dataTransfer: dt });
      expect(body.get('.server-group').classes()).toContain('server-group--drop-target');
      await row.trigger('drop', { dataTransfer: dt });
      await flushPromises();
      expect(((await storage.get('serversPref')) as ServerEntry[]).map((e) => [e.id, e.group_id])).toEqual([
        ['g', undefined],
        ['h1', 'g'],
        ['h2', 'g'],
        ['h3', 'g'],
        ['f', undefined],
      ]);
      expect(body.find('.server-sortable__row--dragging').exists()).toBe(false);
    });

    it('dragging over the open flyout shows the placeholder and drops at that position', async () => {
      const { open, body, storage } = await mountMenu({ hover: true });
      await open();
      const dt = dataTransfer();
      await body.get('[data-entry-id="h3"] [data-testid="drag-handle"]').trigger('dragstart', { dataTransfer: dt });
      await body.get('[data-testid="server-group-g"]').trigger('dragenter', { dataTransfer: dt });
      const list = body.get('[data-testid="group-flyout-g"] [data-parent-group-id="g"]');
      rowsOf(list.element).forEach((row, i) => {
        row.getBoundingClientRect = () => ({ top: 100 + i * 30, height: 30, bottom: 130 + i * 30 }) as DOMRect;
      });
      await list.trigger('dragover', { dataTransfer: dt, clientY: 120 });
      const before = list.element.children[1] as HTMLElement;
      expect(before.dataset.testid).toBe('drop-placeholder');
      expect((list.element.children[2] as HTMLElement).dataset.entryId).toBe('h2');

      await list.trigger('drop', { dataTransfer: dt, clientY: 999 });
      await flushPromises();
      const saved = (await storage.get('serversPref')) as ServerEntry[];
      expect(saved.filter((e) => e.group_id === 'g').map((e) => e.id)).toEqual(['h1', 'h3', 'h2']);
    });

    it('an abandoned drag leaves everything as it was', async () => {
      const { open, body, storage } = await mountMenu();
      await open();
      const dt = dataTransfer();
      const handle = body.get('[data-entry-id="h3"] [data-testid="drag-handle"]');
      await handle.trigger('dragstart', { dataTransfer: dt });
      dt.dropEffect = 'none';
      await handle.trigger('dragend', { dataTransfer: dt });
      expect(body.find('.server-sortable__row--dragging').exists()).toBe(false);
      expect(await storage.get('serversPref')).toEqual(tree);
    });
  });
});
