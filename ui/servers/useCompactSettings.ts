// The settings panel of the compact server bar: open only in the compact layout, closed by its
// button and by a press outside the bar.
import { ref, watch, type Ref } from 'vue';
import { useDismiss } from '../composables/useDismiss';

export function useCompactSettings(compact: Readonly<Ref<boolean>>, bar: Readonly<Ref<HTMLElement | null>>) {
  const open = ref(false);
  watch(compact, (isCompact) => {
    if (!isCompact) open.value = false;
  });
  useDismiss(open, { isInside: (target) => !!bar.value?.contains(target) });

  function toggle() {
    open.value = !open.value;
  }

  return { open, toggle };
}
