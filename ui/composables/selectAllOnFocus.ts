// Entering a field selects its whole text, so that typing replaces it. A window that gets the
// focus back hands it to the field that had it, with focus events of its own; that is not
// entering the field, and selecting then would let the next key replace everything typed so far.
// A field entered by a press puts its caret where the press is released, after the focus: the
// selection is made again once the release has been handled, unless the press dragged over part
// of the text.
import { afterPointerRelease, watchPointerPresses } from './afterPointerRelease';

let heldWhileAway: EventTarget | null = null;
let watching = false;

function watchWindowFocus(): void {
  if (watching) return;
  watching = true;
  // Leaving the window blurs the field first and the window after it; a field blurred within
  // the page is left for good.
  document.addEventListener('blur', () => (heldWhileAway = null), true);
  // Blur does not bubble: at the window, only the window's own blur is at its target.
  window.addEventListener('blur', (event) => {
    if (event.eventPhase === Event.AT_TARGET) heldWhileAway = document.activeElement;
  });
}

/** Focus handler of a text field: selects all of its text unless the window is just coming back to it. */
export function selectAllOnFocus(event: FocusEvent): void {
  watchWindowFocus();
  const field = event.target;
  if (field === heldWhileAway) return;
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  field.select();
  afterPointerRelease(() => {
    if (document.activeElement === field && field.selectionStart === field.selectionEnd) field.select();
  });
}

// The press that enters a field is seen before its focus event, so presses are followed from the start.
if (typeof document !== 'undefined') watchPointerPresses();
