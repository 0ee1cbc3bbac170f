import { createI18n, type MessageCompiler, type MessageContext } from 'vue-i18n';
import en from './locales/en.json';

/** A catalog: sections of messages, a few sections one level deeper. */
export type MessageTree = { [name: string]: string | MessageTree };

const PLACEHOLDER = /\{(\w+)\}/g;

/**
 * Fills {name} placeholders from `values`; a placeholder without a value stays as written.
 * Every other character of the text is kept literally.
 */
export function fillPlaceholders(text: string, values: (name: string) => unknown): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    const value = values(name);
    return value === undefined ? whole : String(value);
  });
}

const compiled = new Map<string, (ctx: MessageContext<string>) => string>();

/**
 * Catalog texts are plain: no linked messages, plural forms or markup. Only {name}
 * placeholders are replaced, so "@", "|", "%" and "$" render as written, and no code is
 * generated at run time.
 */
const plainTextCompiler: MessageCompiler<string> = (message) => {
  const text = typeof message === 'string' ? message : '';
  let fn = compiled.get(text);
  if (!fn) {
    fn = (ctx) => fillPlaceholders(text, (name) => namedValue(ctx, name));
    compiled.set(text, fn);
  }
  return fn;
};

function namedValue(ctx: MessageContext<string>, name: string): unknown {
  const values = (ctx as unknown as { values?: Record<string, unknown> }).values;
  if (values && typeof values === 'object' && !Object.prototype.hasOwnProperty.call(values, name)) return undefined;
  return ctx.named(name);
}

const messages: Record<string, MessageTree> = { en: en as MessageTree };

// The one message catalog instance. English is the start language and the fallback, and is
// part of the main bundle; the other languages are added when they are chosen.
export const i18n = createI18n({
  legacy: false,
  // No $t in templates: it would accept any text as a key (components use useMessages).
  globalInjection: false,
  locale: 'en',
  fallbackLocale: 'en',
  missingWarn: false,
  fallbackWarn: false,
  warnHtmlMessage: false,
  messageCompiler: plainTextCompiler,
  messages,
});
