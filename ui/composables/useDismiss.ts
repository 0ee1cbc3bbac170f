import { getCurrentScope, onScopeDispose, watch, type Ref } from 'vue';
import { listen } from './useEventListener';

export interface DismissOptions {
  /** True for a press that belongs to the open element (its trigger, its panel, its layers). */
  isInside: (target: Node) => boolean;
  /** The document event that counts as a press elsewhere ["click"]. */
  on?: 'click' | 'pointerdown';
  /** Listen in the capture phase, ahead of handlers that stop the event. */
  capture?: boolean;
  /** Escape closes too. */
  escape?: boolean;
  /** How to close, when more than setting `open` to false is needed. */
  close?: () => void;
}

/**
 * Closes an open menu, list or panel on a press outside it (and on Escape when asked), listening
 * only while it is open and never after the calling scope has ended.
 */
export function useDismiss(open: Ref<boolean>, options: DismissOptions): void {
  let stops: Array<() => void> = [];
  const stopAll = () => {
    for (const stop of stops) stop();
    stops = [];
  };

  const close = () => {
    if (options.close) options.close();
    else open.value = false;
  };
  const onPress = (event: Event) => {
    const target = event.target;
    if (target instanceof Node && options.isInside(target)) return;
    close();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape') close();
  };

  watch(
    open,
    (isOpen) => {
      stopAll();
      if (!isOpen || typeof document === 'undefined') return;
      stops.push(listen(document, options.on ?? 'click', onPress, options.capture ?? false));
      if (options.escape) stops.push(listen(document, 'keydown', onKey));
    },
    { immediate: true },
  );
  if (getCurrentScope()) onScopeDispose(stopAll);
}
