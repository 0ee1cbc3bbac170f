/**
 * The box whose scrolling brings `el` into view: its nearest ancestor that scrolls its content
 * vertically, or null for the window.
 */
export function nearViewRoot(el: Element): Element | null {
  for (let box = el.parentElement; box; box = box.parentElement) {
    const overflow = getComputedStyle(box).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && box.scrollHeight > box.clientHeight) return box;
  }
  return null;
}
