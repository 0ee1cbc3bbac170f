// Finding text that does not fit its box on the current screen of the real app: text cut off or
// spilling out of its element, placeholders and chosen options wider than their field, and boxes
// that scroll sideways. Everything is measured in the page by one script per screen.
import type { Browser } from './app.js';

/** A place where the text is meant to end in an ellipsis when it is too long. */
export interface EllipsisPlace {
  /** Matches the clipping element or one of its ancestors. */
  selector: string;
  why: string;
}

/** A box that is meant to scroll sideways (wide tables, code, the tab strip). */
export interface SidewaysPlace {
  selector: string;
  why: string;
}

export interface LayoutRules {
  ellipsis: readonly EllipsisPlace[];
  sideways: readonly SidewaysPlace[];
}

export interface LayoutFault {
  /** "cut", "cut with an ellipsis", "spills", "scrolls sideways", "outside the window", "placeholder cut", "value cut", "choice cut". */
  kind: string;
  /** Tag, test id, id and classes of the element and its ancestors, outermost first. */
  path: string;
  text: string;
  /** Content and box size in CSS pixels, e.g. "scroll 212×28 > client 180×28". */
  size: string;
}

// Rounding of fractional layout sizes into the integer scroll and client sizes.
const TOLERANCE_PX = 1;

const MEASURE = `
  const [ellipsis, sideways, tolerance] = arguments;
  const faults = [];
  const seen = new Set();
  const styles = new Map();
  const styleOf = (el) => {
    let style = styles.get(el);
    if (!style) styles.set(el, (style = getComputedStyle(el)));
    return style;
  };
  const matchesAny = (el, places) => places.some((p) => el.closest(p.selector));
  const describe = (el) => {
    const parts = [];
    for (let e = el; e && e !== document.body && parts.length < 6; e = e.parentElement) {
      let part = e.tagName.toLowerCase();
      if (e.dataset.testid) part += '[data-testid="' + e.dataset.testid + '"]';
      else if (e.id) part += '#' + e.id;
      const classes = [...e.classList].filter((c) => !c.startsWith('is-')).slice(0, 2);
      if (classes.length) part += '.' + classes.join('.');
      parts.unshift(part);
    }
    return parts.join(' > ');
  };
  const shown = (el) => {
    if (!el.getClientRects().length) return false;
    if (el.checkVisibility && !el.checkVisibility({ visibilityProperty: true, opacityProperty: true })) return false;
    // Text kept only for assistive technology (a clipped box of a pixel or none) is not shown;
    // any other box squeezed to nothing is measured like the rest.
    if (el.clientWidth > 1 && el.clientHeight > 1) return true;
    const style = styleOf(el);
    return style.position !== 'absolute' && style.clip === 'auto' && style.clipPath === 'none';
  };
  const textOf = (el) => {
    const t = (el.matches('input, textarea') ? el.value || el.placeholder : el.textContent) || '';
    return t.replace(/\\s+/g, ' ').trim().slice(0, 120);
  };
  const fault = (el, kind, size, text) => {
    const key = kind + '|' + describe(el);
    if (seen.has(key)) return;
    seen.add(key);
    faults.push({ kind, path: describe(el), text: text ?? textOf(el), size });
  };
  const sizes = (el) => 'scroll ' + el.scrollWidth + '×' + el.scrollHeight + ' > client ' + el.clientWidth + '×' + el.clientHeight;
  const scrolls = (value) => value === 'auto' || value === 'scroll';

  // The window itself.
  const page = document.scrollingElement;
  if (page.scrollWidth > page.clientWidth + tolerance) fault(page, 'scrolls sideways', sizes(page), 'the window');

  // Menus, panels and dialogs fixed to the window must lie inside it.
  for (const el of document.body.querySelectorAll('*')) {
    if (styleOf(el).position !== 'fixed' || !el.getClientRects().length) continue;
    const r = el.getBoundingClientRect();
    // An empty box of no size draws nothing (an editor's live region for screen readers sits at -10000 px).
    if (r.width < 1 && r.height < 1 && !el.textContent.trim()) continue;
    if (r.left < -tolerance || r.top < -tolerance || r.right > window.innerWidth + tolerance || r.bottom > window.innerHeight + tolerance) {
      const box = Math.round(r.left) + ',' + Math.round(r.top) + ' to ' + Math.round(r.right) + ',' + Math.round(r.bottom);
      fault(el, 'outside the window', box + ' in ' + window.innerWidth + '×' + window.innerHeight);
    }
  }

  // Elements that lay out text in their own lines, and every element that clips or scrolls.
  const candidates = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.data.trim()) continue;
    let box = node.parentElement;
    while (box && ['inline', 'contents'].includes(styleOf(box).display)) box = box.parentElement;
    if (box) candidates.add(box);
  }
  for (const el of document.body.querySelectorAll('*')) {
    const style = styleOf(el);
    if (style.overflowX !== 'visible' || style.overflowY !== 'visible' || el.matches('input, select')) candidates.add(el);
  }

  // Text width in an element's font, measured by the page's own text layout.
  const probe = document.createElement('span');
  probe.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;white-space:pre;';
  document.body.append(probe);
  const textWidth = (el, text) => {
    const s = styleOf(el);
    for (const p of ['fontStyle', 'fontWeight', 'fontSize', 'fontFamily', 'letterSpacing']) probe.style[p] = s[p];
    probe.textContent = text;
    return probe.getBoundingClientRect().width;
  };
  const contentWidth = (el) => {
    const s = styleOf(el);
    return el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
  };
  // A field shows its placeholder in the room its value has: put the placeholder in as the value
  // for a moment (no input event, so the page does not notice) and see if it scrolls.
  const placeholderOverflow = (el) => {
    const { value, selectionStart, selectionEnd } = el;
    el.value = el.placeholder;
    const over = el.scrollWidth - el.clientWidth;
    el.value = value;
    if (selectionStart !== null) el.setSelectionRange(selectionStart, selectionEnd);
    return over;
  };

  for (const el of candidates) {
    if (el.closest('svg') || !shown(el)) continue;
    const style = styleOf(el);
    if (el.matches('input')) {
      // A field is at least as wide as its placeholder, also while it holds a value; the short
      // values the screens are filled with show whole, except in the field being edited, whose
      // text scrolls under the caret, and in a field whose own text is transparent because an
      // element laid over it shows the value (that element is measured itself).
      const valueShown = !/^rgba\\(.*,\\s*0\\)$/.test(style.color);
      if (el.placeholder && placeholderOverflow(el) > tolerance) {
        fault(el, 'placeholder cut', 'placeholder ' + (el.clientWidth + placeholderOverflow(el)) + ' > client ' + el.clientWidth, el.placeholder);
      } else if (el.value && valueShown && el.type !== 'password' && el !== document.activeElement && el.scrollWidth > el.clientWidth + tolerance) {
        fault(el, 'value cut', sizes(el), el.value);
      }
      continue;
    }
    if (el.matches('select')) {
      const option = el.selectedOptions[0];
      // The drop-down arrow takes about 20 pixels of the box beside the padding.
      const room = contentWidth(el) - (style.appearance === 'none' ? 0 : 20);
      if (option && textWidth(el, option.text) > room + tolerance) {
        fault(el, 'choice cut', Math.ceil(textWidth(el, option.text)) + ' > ' + Math.floor(room), option.text);
      }
      continue;
    }
    if (el.matches('textarea')) continue;
    const wide = el.scrollWidth > el.clientWidth + tolerance;
    const tall = el.scrollHeight > el.clientHeight + tolerance;
    if (!wide && !tall) continue;
    if (wide) {
      if (scrolls(style.overflowX)) {
        if (!matchesAny(el, sideways)) fault(el, 'scrolls sideways', sizes(el));
      } else if (style.overflowX === 'visible') {
        fault(el, 'spills', sizes(el));
      } else if (!(matchesAny(el, ellipsis) && style.textOverflow === 'ellipsis')) {
        fault(el, style.textOverflow === 'ellipsis' ? 'cut with an ellipsis' : 'cut', sizes(el));
      }
    }
    if (tall) {
      if (scrolls(style.overflowY)) continue;
      fault(el, style.overflowY === 'visible' ? 'spills' : 'cut', sizes(el));
    }
  }
  probe.remove();
  return faults;`;

/** Every layout fault of what the window shows now. */
export async function layoutFaults(browser: Browser, rules: LayoutRules): Promise<LayoutFault[]> {
  return (await browser.execute(MEASURE, rules.ellipsis, rules.sideways, TOLERANCE_PX)) as LayoutFault[];
}

/** Sets the size of the page's viewport (the window's inner size) in CSS pixels. */
export async function setViewportSize(browser: Browser, width: number, height: number): Promise<void> {
  await browser.setWindowSize(width, height);
  for (let attempt = 0; attempt < 3; attempt++) {
    const [innerWidth, innerHeight] = (await browser.execute('return [window.innerWidth, window.innerHeight]')) as [number, number];
    if (innerWidth === width && innerHeight === height) return;
    const outer = await browser.getWindowSize();
    await browser.setWindowSize(outer.width + width - innerWidth, outer.height + height - innerHeight);
  }
  const inner = await browser.execute('return [window.innerWidth, window.innerHeight]');
  throw new Error(`the viewport is ${JSON.stringify(inner)}, not ${width}×${height}`);
}

/** One line per fault, readable in a test failure. */
export function formatFaults(where: string, faults: readonly LayoutFault[]): string[] {
  return faults.map((f) => `${where}: ${f.kind} (${f.size}) at ${f.path}: ${JSON.stringify(f.text)}`);
}
