import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryPlatformContext, createMemoryStorage, type MemoryStorage } from '../platform/memoryPlatform';
import { setupStoreTest } from '../test/mountWithApp';
import { i18n } from './i18n';
import { translate } from './translate';
import { useLocaleStore } from './useLocaleStore';

function storeWith(storage: MemoryStorage) {
  setupStoreTest(createMemoryPlatformContext({ storage }));
  return useLocaleStore();
}

function documentState() {
  return {
    lang: document.documentElement.getAttribute('lang'),
    translate: document.documentElement.getAttribute('translate'),
    htmlClass: document.documentElement.classList.contains('notranslate'),
    bodyClass: document.body.classList.contains('notranslate'),
  };
}

afterEach(() => {
  i18n.global.locale.value = 'en';
  document.documentElement.removeAttribute('lang');
  document.documentElement.removeAttribute('translate');
  document.documentElement.classList.remove('notranslate');
  document.body.classList.remove('notranslate');
  vi.restoreAllMocks();
});

describe('locale store', () => {
  it('starts in English and not ready', () => {
    const store = storeWith(createMemoryStorage());
    expect(store.locale).toBe('en');
    expect(store.ready).toBe(false);
    expect(store.supportedLocales).toEqual(['en', 'zh', 'ru', 'es', 'pt', 'de', 'fr', 'ja']);
  });

  describe('load', () => {
    it.each([
      { stored: 'de', text: '"de"', locale: 'de', history: 'Verlauf' },
      { stored: 'Italian code', text: '"it"', locale: 'en', history: 'History' },
      { stored: 'a number', text: '7', locale: 'en', history: 'History' },
      { stored: 'an object', text: '{"code":"de"}', locale: 'en', history: 'History' },
      { stored: 'a code in other case', text: '"DE"', locale: 'en', history: 'History' },
      { stored: 'invalid JSON', text: '{de', locale: 'en', history: 'History' },
      { stored: 'nothing', text: undefined, locale: 'en', history: 'History' },
    ])('with $stored stored shows $locale and leaves the stored value as it was', async ({ text, locale, history }) => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const storage = createMemoryStorage();
      if (text !== undefined) storage.texts.set('app_locale', text);
      const store = storeWith(storage);

      await store.load();

      expect(store.locale).toBe(locale);
      expect(store.ready).toBe(true);
      expect(translate('tabs.history')).toBe(history);
      expect(documentState()).toEqual({ lang: locale, translate: 'no', htmlClass: true, bodyClass: true });
      expect(storage.texts.get('app_locale')).toBe(text);
    });

    it('stays in English and still becomes ready when the storage cannot be read', async () => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const storage = createMemoryStorage();
      storage.get = async () => {
        throw new Error('storage unavailable');
      };
      const store = storeWith(storage);
      await store.load();
      expect(store.locale).toBe('en');
      expect(store.ready).toBe(true);
    });
  });

  describe('setLocale', () => {
    it('switches at once, stores the choice, marks the document, and survives a restart', async () => {
      const storage = createMemoryStorage();
      const store = storeWith(storage);
      await store.load();

      expect(await store.setLocale('ja')).toBe(true);
      expect(store.locale).toBe('ja');
      expect(translate('settings.language')).toBe('言語');
      expect(storage.texts.get('app_locale')).toBe('"ja"');
      expect(documentState()).toEqual({ lang: 'ja', translate: 'no', htmlClass: true, bodyClass: true });

      i18n.global.locale.value = 'en';
      const restarted = storeWith(storage);
      await restarted.load();
      expect(restarted.locale).toBe('ja');
      expect(translate('settings.language')).toBe('言語');
    });

    it('refuses a code outside the list and changes nothing', async () => {
      const storage = createMemoryStorage({ app_locale: 'fr' });
      const store = storeWith(storage);
      await store.load();
      expect(await store.setLocale('it')).toBe(false);
      expect(store.locale).toBe('fr');
      expect(storage.texts.get('app_locale')).toBe('"fr"');
    });

    it('lets the latest choice win when two switches overlap', async () => {
      const storage = createMemoryStorage();
      const store = storeWith(storage);
      const first = store.setLocale('ru');
      const second = store.setLocale('es');
      await Promise.all([first, second]);
      expect(store.locale).toBe('es');
      expect(i18n.global.locale.value).toBe('es');
      expect(storage.texts.get('app_locale')).toBe('"es"');
    });
  });
});
