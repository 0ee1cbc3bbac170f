import { i18n, type MessageTree } from './i18n';

export const SUPPORTED_LOCALES = ['en', 'zh', 'ru', 'es', 'pt', 'de', 'fr', 'ja'] as const;
export type LocaleCode = (typeof SUPPORTED_LOCALES)[number];

/** Each language's name in its own language, as the switcher shows it. */
export const LOCALE_NAMES: Record<LocaleCode, string> = {
  en: 'English',
  zh: '中文',
  ru: 'Русский',
  es: 'Español',
  pt: 'Português (Brasil)',
  de: 'Deutsch',
  fr: 'Français',
  ja: '日本語',
};

export function isLocaleCode(value: unknown): value is LocaleCode {
  return typeof value === 'string' && (SUPPORTED_LOCALES as readonly string[]).includes(value);
}

// English is bundled with the main script; every other catalog is a chunk of its own,
// fetched only when that language is chosen.
const loaders: Record<Exclude<LocaleCode, 'en'>, () => Promise<{ default: unknown }>> = {
  zh: () => import('./locales/zh.json'),
  ru: () => import('./locales/ru.json'),
  es: () => import('./locales/es.json'),
  pt: () => import('./locales/pt.json'),
  de: () => import('./locales/de.json'),
  fr: () => import('./locales/fr.json'),
  ja: () => import('./locales/ja.json'),
};

const loaded = new Set<LocaleCode>(['en']);

/** Makes the catalog of `code` available to the catalog instance; resolves once it is. */
export async function ensureLocaleMessages(code: LocaleCode): Promise<void> {
  if (loaded.has(code)) return;
  const module = await loaders[code as Exclude<LocaleCode, 'en'>]();
  i18n.global.setLocaleMessage(code, module.default as MessageTree);
  loaded.add(code);
}

/**
 * Marks the document with the language and keeps browsers from offering automatic
 * translation of the interface.
 */
export function applyDocumentLocale(code: string, doc: Document = document): void {
  const html = doc.documentElement;
  html.setAttribute('lang', code);
  html.setAttribute('translate', 'no');
  html.classList.add('notranslate');
  doc.body?.classList.add('notranslate');
}
