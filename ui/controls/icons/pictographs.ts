/**
 * Characters that only an emoji or symbol font draws (emoji, pictographs, dingbats, miscellaneous
 * symbols): on a desktop without such a font they show as empty boxes, so the interface draws
 * these as SVG icons instead. Arrows, ×, −, + and the geometric shapes stay text: every font has them.
 */
const FONT_DEPENDENT = /[\u{2600}-\u{27BF}\u{2B00}-\u{2BFF}\u{1F000}-\u{1FAFF}\u{FE0F}]/gu;

/** The font-dependent pictographs in a text, in order. */
export function fontDependentPictographs(text: string): string[] {
  return text.match(FONT_DEPENDENT) ?? [];
}
