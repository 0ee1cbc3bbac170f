import { getCurrentInstance, onMounted, ref, type Ref } from 'vue';
import { useEventListener } from './useEventListener';

/** The window's inner width, read at once and on every resize while the calling scope lives. */
export function useWindowWidth(): Ref<number> {
  const width = ref(typeof window === 'undefined' ? 1280 : window.innerWidth);
  if (typeof window === 'undefined') return width;
  const read = () => {
    width.value = window.innerWidth;
  };
  if (getCurrentInstance()) onMounted(read);
  useEventListener(window, 'resize', read);
  return width;
}
