import { i18n } from '../i18n/i18n';

/** The catalogs' codes as date formats need them where the two differ (the Portuguese texts are Brazil's). */
const FORMAT_LOCALES: Readonly<Record<string, string>> = { pt: 'pt-BR' };

/** A moment as local date and time, the way the language writes it; an unknown language gets the platform's way. */
export function dateTimeText(moment: Date | number, locale: string): string {
  const date = new Date(moment);
  try {
    return date.toLocaleString(FORMAT_LOCALES[locale] ?? locale);
  } catch {
    return date.toLocaleString();
  }
}

/** A moment as local date and time in the app's language; re-evaluated by a computed value when the language changes. */
export function appDateTimeText(moment: Date | number = Date.now()): string {
  return dateTimeText(moment, i18n.global.locale.value);
}
