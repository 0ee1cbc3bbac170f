import { defineStore } from 'pinia';
import { ref } from 'vue';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { i18n } from './i18n';
import { SUPPORTED_LOCALES, applyDocumentLocale, ensureLocaleMessages, isLocaleCode, type LocaleCode } from './locales';

const storedLocale = persistedValue<LocaleCode | null>(
  STORAGE_KEYS.locale,
  (raw) => (isLocaleCode(raw) ? raw : null),
  'i18n',
);

export const useLocaleStore = defineStore('locale', () => {
  const locale = ref<LocaleCode>('en');
  const ready = ref(false);
  const supportedLocales: readonly LocaleCode[] = SUPPORTED_LOCALES;
  // Only the newest request may switch: a slow catalog must not undo a later choice.
  let switchRequest = 0;

  function apply(code: LocaleCode): void {
    locale.value = code;
    i18n.global.locale.value = code;
    applyDocumentLocale(code);
  }

  /** Applies the stored language, if it is one of ours; anything else leaves English. */
  async function load(): Promise<void> {
    const request = ++switchRequest;
    const stored = await storedLocale.load();
    let code: LocaleCode = 'en';
    if (stored !== null) {
      try {
        await ensureLocaleMessages(stored);
        code = stored;
      } catch (error) {
        console.warn('[i18n] language catalog failed to load', error);
      }
    }
    if (request === switchRequest) apply(code);
    ready.value = true;
  }

  /** Switches every visible text to `code` at once, then remembers the choice. */
  async function setLocale(code: string): Promise<boolean> {
    if (!isLocaleCode(code)) return false;
    const request = ++switchRequest;
    try {
      await ensureLocaleMessages(code);
    } catch (error) {
      console.warn('[i18n] language catalog failed to load', error);
      return false;
    }
    if (request !== switchRequest) return false;
    // The choice holds for this session even when storage refuses it; the user is told then.
    apply(code);
    await storedLocale.save(code);
    return true;
  }

  return { locale, ready, supportedLocales, load, setLocale };
});
