import { getCurrentScope, onScopeDispose } from 'vue';

/** Adds a listener now and removes it when the calling scope ends; the returned function removes it earlier. */
export function useEventListener<K extends keyof DocumentEventMap>(
  target: Document,
  type: K,
  listener: (event: DocumentEventMap[K]) => void,
  options?: boolean | AddEventListenerOptions,
): () => void {
  const handler = listener as EventListener;
  let active = true;
  target.addEventListener(type, handler, options);
  const stop = () => {
    if (!active) return;
    active = false;
    target.removeEventListener(type, handler, options);
  };
  if (getCurrentScope()) onScopeDispose(stop);
  return stop;
}
