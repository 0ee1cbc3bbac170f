import { afterAll, describe, expect, it } from 'vitest';
import { i18n, type MessageTree } from './i18n';
import { SUPPORTED_LOCALES, ensureLocaleMessages } from './locales';
import type { MessageKey } from './messageKeys';
import { translate } from './translate';
import { FIXED_TEXTS } from './fixedTexts.fixture';
import en from './locales/en.json';

const catalogFiles = import.meta.glob<{ default: MessageTree }>('./locales/*.json', { eager: true });
const catalogs = Object.fromEntries(
  Object.entries(catalogFiles).map(([path, module]) => [path.replace(/^.*\/(\w+)\.json$/, '$1'), module.default]),
);

function flatten(tree: MessageTree, prefix = ''): Map<string, unknown> {
  const out = new Map<string, unknown>();
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix + name;
    if (value !== null && typeof value === 'object') {
      for (const [inner, text] of flatten(value, `${key}.`)) out.set(inner, text);
    } else out.set(key, value);
  }
  return out;
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();
}

const english = flatten(en as MessageTree);
const otherLocales = SUPPORTED_LOCALES.filter((code) => code !== 'en');

describe('message catalogs', () => {
  it('has one catalog file per supported language and no other', () => {
    expect(Object.keys(catalogs).sort()).toEqual([...SUPPORTED_LOCALES].sort());
  });

  it.each(otherLocales)('%s has the same keys and placeholders as English, all non-empty texts', (code) => {
    const messages = flatten(catalogs[code]);
    const missing = [...english.keys()].filter((key) => !messages.has(key));
    const extra = [...messages.keys()].filter((key) => !english.has(key));
    const notText = [...messages].filter(([, text]) => typeof text !== 'string' || text.trim() === '').map(([key]) => key);
    const placeholderMismatch = [...english]
      .filter(([key]) => messages.has(key))
      .filter(([key, text]) => placeholders(String(messages.get(key))).join() !== placeholders(String(text)).join())
      .map(([key]) => key);
    expect({ missing, extra, notText, placeholderMismatch }).toEqual({
      missing: [],
      extra: [],
      notText: [],
      placeholderMismatch: [],
    });
  });

  it('keeps the fixed texts of the tab strip and the settings panel in every language', () => {
    const wrong: string[] = [];
    for (const [key, byLocale] of Object.entries(FIXED_TEXTS)) {
      for (const [code, text] of Object.entries(byLocale)) {
        if (flatten(catalogs[code]).get(key) !== text) wrong.push(`${code}:${key}`);
      }
    }
    expect(wrong).toEqual([]);
  });

  it('follows the typographic conventions', () => {
    const offences: string[] = [];
    for (const code of SUPPORTED_LOCALES) {
      for (const [key, text] of flatten(catalogs[code])) {
        const value = String(text);
        // "Connecting..." is the one English text written with three dots.
        if (value.includes('...') && !(code === 'en' && key === 'connection.connecting')) offences.push(`${code}:${key} dots`);
        if (code === 'fr' && value.includes("'")) offences.push(`${code}:${key} apostrophe`);
        for (const word of ['JSON', 'URL', 'HTTPS', 'Elasticsearch']) {
          const spellings = value.match(new RegExp(word, 'gi')) ?? [];
          if (spellings.some((spelling) => spelling !== word)) offences.push(`${code}:${key} ${word}`);
        }
      }
    }
    expect(offences).toEqual([]);
  });

  describe('rendering through the catalog instance', () => {
    afterAll(() => {
      i18n.global.locale.value = 'en';
    });

    // Values chosen to contain the characters the default message syntax would interpret.
    const params = {
      name: 'n@me|{x}',
      count: 12,
      version: '3.0.0',
      detail: '100% $HOME',
      product: 'OpenSearch',
      alias: 'a|b',
      total: 0,
      fields: 'title, @timestamp',
    };

    it.each([...SUPPORTED_LOCALES])('%s renders every message literally with its placeholders filled', async (code) => {
      await ensureLocaleMessages(code);
      i18n.global.locale.value = code;
      const wrong: string[] = [];
      for (const [key, text] of flatten(catalogs[code])) {
        const expected = String(text).replace(/\{(\w+)\}/g, (whole, name: string) =>
          name in params ? String(params[name as keyof typeof params]) : whole,
        );
        if (translate(key as MessageKey, params) !== expected) wrong.push(key);
      }
      expect(wrong).toEqual([]);
    });
  });
});
