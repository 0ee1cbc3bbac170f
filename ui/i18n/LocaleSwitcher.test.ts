import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick } from 'vue';
import { useMessages } from './useMessages';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import { i18n } from './i18n';
import LocaleSwitcher from './LocaleSwitcher.vue';

// The switcher inside a panel whose clicks stay inside it, next to a message with a
// placeholder, as it stands in the settings panel.
const Host = defineComponent({
  setup() {
    const { t } = useMessages();
    return () =>
      h('div', [
        h('div', { class: 'panel', onClick: (event: MouseEvent) => event.stopPropagation() }, [
          h('p', { class: 'panel-text' }, 'panel'),
          h(LocaleSwitcher),
        ]),
        h('p', { class: 'results' }, t('constructor.results', { count: 5 })),
        h('p', { class: 'outside' }, 'outside'),
      ]);
  },
});

let wrapper: VueWrapper | undefined;

function setup() {
  const storage = createMemoryStorage();
  const mounted = mountWithApp(Host, { attach: true, platform: createMemoryPlatformContext({ storage }) });
  wrapper = mounted.wrapper;
  return { wrapper: mounted.wrapper, storage };
}

function listOpen(w: VueWrapper) {
  return w.find('[role="listbox"]').exists();
}

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  i18n.global.locale.value = 'en';
  vi.restoreAllMocks();
});

describe('LocaleSwitcher', () => {
  it('shows the label and the current language, and lists every language in order when opened', async () => {
    const { wrapper: w } = setup();
    const trigger = w.get('.locale-switcher__trigger');
    expect(w.get('.locale-switcher__label').text()).toBe('Language');
    expect(trigger.text()).toBe('English');
    expect(trigger.get('img').attributes('src')).toMatch(/^data:image\/svg\+xml,/);
    expect(trigger.attributes('aria-expanded')).toBe('false');
    expect(listOpen(w)).toBe(false);

    await trigger.trigger('click');
    expect(trigger.attributes('aria-expanded')).toBe('true');
    expect(w.get('.locale-switcher__chevron').classes()).toContain('locale-switcher__chevron--open');
    const options = w.findAll('[role="option"]');
    expect(options.map((option) => option.text())).toEqual([
      'English',
      '中文',
      'Русский',
      'Español',
      'Português (Brasil)',
      'Deutsch',
      'Français',
      '日本語',
    ]);
    expect(options.map((option) => option.attributes('aria-selected'))).toEqual([
      'true', 'false', 'false', 'false', 'false', 'false', 'false', 'false',
    ]);

    await trigger.trigger('click');
    expect(listOpen(w)).toBe(false);
  });

  it('choosing a language switches every text at once, keeps placeholder values, stores it and closes', async () => {
    const { wrapper: w, storage } = setup();
    expect(w.get('.results').text()).toBe('Results: 5');
    await w.get('.locale-switcher__trigger').trigger('click');
    await w.get('[data-locale="de"]').trigger('click');
    // The German catalog arrives through a dynamic import.
    await vi.waitFor(() => expect(document.documentElement.getAttribute('lang')).toBe('de'));
    await flushPromises();

    expect(listOpen(w)).toBe(false);
    expect(w.get('.locale-switcher__label').text()).toBe('Sprache');
    expect(w.get('.locale-switcher__trigger').text()).toBe('Deutsch');
    expect(w.get('.results').text()).toBe('Ergebnisse: 5');
    expect(storage.texts.get('app_locale')).toBe('"de"');
    expect(document.documentElement.getAttribute('lang')).toBe('de');

    await w.get('.locale-switcher__trigger').trigger('click');
    expect(w.get('[data-locale="de"]').attributes('aria-selected')).toBe('true');
    expect(w.get('[data-locale="de"]').classes()).toContain('locale-switcher__option--current');
  });

  it.each([
    { action: 'Escape', closes: true, act: () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })) },
    { action: 'a click outside the panel', closes: true, act: () => (document.querySelector('.outside') as HTMLElement).click() },
    { action: 'a click elsewhere in the panel', closes: false, act: () => (document.querySelector('.panel-text') as HTMLElement).click() },
    { action: 'a click on its own label', closes: false, act: () => (document.querySelector('.locale-switcher__label') as HTMLElement).click() },
    { action: 'another key', closes: false, act: () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' })) },
  ])('$action closes the list: $closes', async ({ act, closes }) => {
    const { wrapper: w } = setup();
    await w.get('.locale-switcher__trigger').trigger('click');
    act();
    await nextTick();
    expect(listOpen(w)).toBe(!closes);
  });
});
