import type { MessageKey, MessageParams } from './messageKeys';
import { i18n } from './i18n';

/**
 * The message of `key` in the current language, else in English, else the key itself,
 * with its {placeholders} filled from `params`. Usable from stores and any code outside
 * views; components use `useMessages().t`, the same lookup.
 */
export function translate(key: MessageKey, params?: MessageParams): string {
  return params ? i18n.global.t(key, params) : i18n.global.t(key);
}
