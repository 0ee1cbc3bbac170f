import { getCurrentScope, onScopeDispose, shallowRef, type ShallowRef } from 'vue';

/**
 * A value that falls back to `resting` a fixed time after it was last shown ("Copied", "Added").
 * `hold` shows a value with no timer; the timer is cancelled when the calling scope ends.
 */
export function useTransientValue<T>(resting: T, delayMs: number) {
  const value: ShallowRef<T> = shallowRef(resting);
  let timer: ReturnType<typeof setTimeout> | null = null;

  function cancel() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  /** Shows `next` for `delayMs`, then goes back to `resting` unless something else was shown meanwhile. */
  function show(next: T) {
    cancel();
    value.value = next;
    timer = setTimeout(() => {
      timer = null;
      if (value.value === next) value.value = resting;
    }, delayMs);
  }

  /** Shows `next` until it is replaced. */
  function hold(next: T) {
    cancel();
    value.value = next;
  }

  function reset() {
    cancel();
    value.value = resting;
  }

  if (getCurrentScope()) onScopeDispose(cancel);
  return { value, show, hold, reset };
}
