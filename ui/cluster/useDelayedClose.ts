import { getCurrentScope, onScopeDispose, ref } from 'vue';

/**
 * An open/closed flag whose closing can wait a moment, so that a click on a hint list under a
 * field still arrives after the field lost the focus.
 */
export function useDelayedClose<T>(closed: T, delayMs = 150) {
  const current = ref(closed) as { value: T };
  let timer: ReturnType<typeof setTimeout> | null = null;

  function cancel() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function open(value: T) {
    cancel();
    current.value = value;
  }

  function close() {
    cancel();
    current.value = closed;
  }

  function closeLater() {
    cancel();
    timer = setTimeout(() => {
      timer = null;
      current.value = closed;
    }, delayMs);
  }

  if (getCurrentScope()) onScopeDispose(cancel);
  return { current, open, close, closeLater };
}
