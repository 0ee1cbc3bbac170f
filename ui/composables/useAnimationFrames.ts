import { getCurrentScope, onScopeDispose } from 'vue';

/** Animation-frame callbacks that are cancelled when the calling scope ends. */
export function useAnimationFrames() {
  const pending = new Set<number>();

  function request(run: () => void): void {
    const id = requestAnimationFrame(() => {
      pending.delete(id);
      run();
    });
    pending.add(id);
  }

  /** Runs after the next two frames, once layout of a change has settled. */
  function afterTwo(run: () => void): void {
    request(() => request(run));
  }

  function cancelAll(): void {
    for (const id of pending) cancelAnimationFrame(id);
    pending.clear();
  }

  if (getCurrentScope()) onScopeDispose(cancelAll);
  return { request, afterTwo, cancelAll };
}
