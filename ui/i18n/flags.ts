import type { LocaleCode } from './locales';
import usFlag from './flags/us.svg?raw';
import cnFlag from './flags/cn.svg?raw';
import ruFlag from './flags/ru.svg?raw';
import esFlag from './flags/es.svg?raw';
import deFlag from './flags/de.svg?raw';
import frFlag from './flags/fr.svg?raw';
import jpFlag from './flags/jp.svg?raw';
// The Brazilian flag is served as a file of its own rather than inlined.
import brFlagUrl from './flags/br.svg?url';

export function svgDataUrl(svg: string): string {
  return `data:image/svg+xml,${encodeURIComponent(svg.trim())}`;
}

/** The flag image shown next to each language. */
export const LOCALE_FLAGS: Record<LocaleCode, string> = {
  en: svgDataUrl(usFlag),
  zh: svgDataUrl(cnFlag),
  ru: svgDataUrl(ruFlag),
  es: svgDataUrl(esFlag),
  pt: brFlagUrl,
  de: svgDataUrl(deFlag),
  fr: svgDataUrl(frFlag),
  ja: svgDataUrl(jpFlag),
};
