import { useI18n } from 'vue-i18n';
import type { MessageKey, MessageParams, TranslateKey } from './messageKeys';

/**
 * The catalog for components: `t` takes only keys of the English catalog, in script and in
 * templates, and re-renders the caller when the language changes. vue-i18n's own `t` and `$t`
 * accept any text as a key, so components use this instead (the linter enforces it).
 */
export function useMessages() {
  const { t: lookup, locale } = useI18n({ useScope: 'global' });
  const t: TranslateKey = (key: MessageKey, params?: MessageParams) => (params ? lookup(key, params) : lookup(key));
  return { t, locale };
}
