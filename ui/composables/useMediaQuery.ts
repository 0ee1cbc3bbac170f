import { ref, type Ref } from 'vue';
import { useEventListener } from './useEventListener';

/** Whether the media condition holds, kept current while the calling scope lives. */
export function useMediaQuery(query: string): Ref<boolean> {
  const matches = ref(false);
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return matches;
  const list = window.matchMedia(query);
  matches.value = list.matches;
  useEventListener(list, 'change', (event) => {
    matches.value = (event as MediaQueryListEvent).matches;
  });
  return matches;
}
