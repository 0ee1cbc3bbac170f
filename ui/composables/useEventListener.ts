import { getCurrentScope, onScopeDispose } from 'vue';

/** Adds a listener and returns its removal (which does nothing the second time). */
export function listen(
  target: EventTarget,
  type: string,
  listener: (event: never) => void,
  options?: boolean | AddEventListenerOptions,
): () => void {
  const handler = listener as EventListener;
  let active = true;
  target.addEventListener(type, handler, options);
  return () => {
    if (!active) return;
    active = false;
    target.removeEventListener(type, handler, options);
  };
}

/** Adds a listener now and removes it when the calling scope ends; the returned function removes it earlier. */
export function useEventListener<K extends keyof WindowEventMap>(
  target: Window,
  type: K,
  listener: (event: WindowEventMap[K]) => void,
  options?: boolean | AddEventListenerOptions,
): () => void;
export function useEventListener<K extends keyof DocumentEventMap>(
  target: Document,
  type: K,
  listener: (event: DocumentEventMap[K]) => void,
  options?: boolean | AddEventListenerOptions,
): () => void;
export function useEventListener(
  target: EventTarget,
  type: string,
  listener: (event: Event) => void,
  options?: boolean | AddEventListenerOptions,
): () => void;
export function useEventListener(
  target: EventTarget,
  type: string,
  listener: (event: never) => void,
  options?: boolean | AddEventListenerOptions,
): () => void {
  const stop = listen(target, type, listener, options);
  if (getCurrentScope()) onScopeDispose(stop);
  return stop;
}
