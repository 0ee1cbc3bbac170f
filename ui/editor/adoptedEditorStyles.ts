// The editor library writes its generated rules into a <style> element, which the page's content
// security policy (style-src 'self') does not apply. A constructed style sheet is not inline
// markup, so the policy lets the page adopt it: the rules are copied into one whenever the
// library changes its element.

const GENERATED = 'style:not([data-vite-dev-id])';

let sheet: CSSStyleSheet | null = null;
const watched = new WeakSet<Element>();

function copyRules(doc: Document): void {
  if (!sheet) return;
  let text = '';
  for (const element of doc.head.querySelectorAll(GENERATED)) text += `${element.textContent ?? ''}\n`;
  try {
    sheet.replaceSync(text);
  } catch (error) {
    console.warn('[editor] generated styles not adopted', error);
  }
}

/** Adopts the rules the editor library generated so far, and those it generates later. */
export function adoptEditorStyles(doc: Document = document): void {
  if (typeof CSSStyleSheet === 'undefined' || !('adoptedStyleSheets' in doc)) return;
  if (!sheet) {
    sheet = new CSSStyleSheet();
    // Before the app's own sheets in the cascade, as the library puts its element first.
    doc.adoptedStyleSheets = [sheet, ...doc.adoptedStyleSheets];
    new MutationObserver(() => watchElements(doc)).observe(doc.head, { childList: true });
  }
  watchElements(doc);
}

function watchElements(doc: Document): void {
  for (const element of doc.head.querySelectorAll(GENERATED)) {
    if (watched.has(element)) continue;
    watched.add(element);
    new MutationObserver(() => copyRules(doc)).observe(element, { childList: true, characterData: true, subtree: true });
  }
  copyRules(doc);
}
