// A press on a control blurs the field that had the focus before the press is released. When
// that blur changes the page (a list under the field closes and what was below it moves up), the
// control moves away from under the pointer and the release misses it: the click is lost. A
// change caused by such a blur waits until the release and its click have been handled.

let pressed = false;
let waiting: Array<() => void> = [];
let watching = false;

function released(): void {
  pressed = false;
  const callbacks = waiting;
  waiting = [];
  // After the handlers of this release and of the click that follows it in the same task.
  if (callbacks.length > 0) setTimeout(() => callbacks.forEach((callback) => callback()), 0);
}

/** Starts following mouse presses on the page; call it before the first press that matters (at mount). */
export function watchPointerPresses(): void {
  if (watching) return;
  watching = true;
  document.addEventListener('mousedown', () => (pressed = true), true);
  // A release outside the window, a drag, or the window losing the focus may bring no mouseup.
  for (const event of ['mouseup', 'dragend']) document.addEventListener(event, released, true);
  window.addEventListener('blur', released);
}

/** Runs the callback now, or after the release of the mouse button being held, and its click. */
export function afterPointerRelease(callback: () => void): void {
  if (pressed) waiting.push(callback);
  else callback();
}
