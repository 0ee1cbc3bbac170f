// Defers a layout change until the press under way has ended: a list that leaves the page when
// its field loses the focus keeps its room until the click that took the focus away has landed
// on what was under the pointer at the press.
import { useEventListener } from '../composables/useEventListener';

export function useAfterPointerRelease() {
  let held = false;
  let waiting: Array<() => void> = [];

  // Capture: the press is seen before the focus moves, which happens after it is dispatched.
  useEventListener(window, 'mousedown', () => (held = true), true);
  useEventListener(
    window,
    'mouseup',
    () => {
      held = false;
      const calls = waiting;
      waiting = [];
      for (const call of calls) call();
    },
    true,
  );

  /** Runs the call at once when no button is held, else when the held one is released. */
  return function afterRelease(call: () => void): void {
    if (held) waiting.push(call);
    else call();
  };
}
