// Message keys as a type, derived from the English catalog: a misspelt key fails the type check.
import type en from './locales/en.json';

type KeysOf<T, Prefix extends string = ''> = {
  [K in keyof T & string]: T[K] extends string ? `${Prefix}${K}` : KeysOf<T[K], `${Prefix}${K}.`>;
}[keyof T & string];

export type MessageKey = KeysOf<typeof en>;
export type MessageSchema = typeof en;

/** Values for a message's {placeholders}, by name. */
export type MessageParams = Record<string, unknown>;

/** A lookup that accepts only keys of the catalog. */
export type TranslateKey = (key: MessageKey, params?: MessageParams) => string;
