import { getCurrentScope, onScopeDispose } from 'vue';

/** One pending call at a time: scheduling again replaces it; the calling scope's end cancels it. */
export function useDelayedCall(delayMs: number) {
  let timer: ReturnType<typeof setTimeout> | null = null;

  function cancel() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function schedule(call: () => void) {
    cancel();
    timer = setTimeout(() => {
      timer = null;
      call();
    }, delayMs);
  }

  if (getCurrentScope()) onScopeDispose(cancel);
  return { schedule, cancel, pending: () => timer !== null };
}
