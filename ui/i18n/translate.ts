import type { MessageKey } from './messageKeys';
import { i18n } from './i18n';

/**
 * The message of `key` in the current language, else in English, else the key itself,
 * with its {placeholders} filled from `params`. Usable from stores and any code outside
 * views; views use `useI18n().t`, which is the same engine.
 */
export function translate(key: MessageKey, params?: Record<string, unknown>): string {
  return params ? i18n.global.t(key, params) : i18n.global.t(key);
}
