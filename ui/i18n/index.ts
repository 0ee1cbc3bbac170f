import type { App } from 'vue';
import { i18n } from './i18n';
import { applyDocumentLocale } from './locales';

export { i18n } from './i18n';
export { translate } from './translate';
export { useLocaleStore } from './useLocaleStore';
export { SUPPORTED_LOCALES, LOCALE_NAMES, isLocaleCode, type LocaleCode } from './locales';

/**
 * Installs the catalog on the application and marks the document as English until the
 * stored language is applied. Start-up then awaits `useLocaleStore().load()` before mounting.
 */
export function installI18n(app: App): void {
  app.use(i18n);
  applyDocumentLocale(i18n.global.locale.value);
}
