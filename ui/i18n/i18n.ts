import { createI18n } from 'vue-i18n';

// The one message catalog instance. English is the start language and the fallback.
export const i18n = createI18n({
  legacy: false,
  globalInjection: true,
  locale: 'en',
  fallbackLocale: 'en',
  missingWarn: false,
  fallbackWarn: false,
  messages: { en: {} },
});
