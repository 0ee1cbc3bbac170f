import { getCurrentScope, onScopeDispose, shallowRef, type ShallowRef } from 'vue';

/** A value that falls back to `resting` a fixed time after it was last shown ("Copied"). */
export function useTransientValue<T>(resting: T, delayMs: number) {
  const value: ShallowRef<T> = shallowRef(resting);
  let timer: ReturnType<typeof setTimeout> | null = null;

  function cancel() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function show(next: T) {
    cancel();
    value.value = next;
    timer = setTimeout(() => {
      timer = null;
      value.value = resting;
    }, delayMs);
  }

  if (getCurrentScope()) onScopeDispose(cancel);
  return { value, show };
}
