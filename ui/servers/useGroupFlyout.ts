import { computed, onBeforeUnmount, ref, watch, type Ref } from 'vue';
import { useDelayedCall } from '../composables/useDelayedCall';
import type { FlyoutHold } from './serverMenuContext';

const CLOSE_DELAY_MS = 120;

/**
 * Open state of a group's hover flyout. It stays open while the pointer is on the group's row, on
 * the flyout itself, or on a nested group that holds it; it closes a moment after none of these
 * holds. The pointer resting on a host inside the flyout keeps the flyout hovered, so leaving a
 * nested group's row for a host next to it does not close anything.
 */
export function useGroupFlyout(parent: FlyoutHold | null, beforeOpen: () => void) {
  const open = ref(false);
  const rowHovered = ref(false);
  const flyoutHovered = ref(false);
  const childHolds = ref(0);
  const closing = useDelayedCall(CLOSE_DELAY_MS);
  let holdingParent = false;

  const held = computed(() => rowHovered.value || flyoutHovered.value || childHolds.value > 0);

  function show() {
    closing.cancel();
    if (!open.value) beforeOpen();
    open.value = true;
  }

  function setParentHold(next: boolean) {
    if (holdingParent === next) return;
    holdingParent = next;
    if (next) parent?.hold();
    else parent?.release();
  }

  watch(
    held,
    (isHeld) => {
      setParentHold(isHeld);
      if (isHeld) show();
      else
        closing.schedule(() => {
          open.value = false;
        });
    },
    { flush: 'sync' },
  );

  function closeNow() {
    closing.cancel();
    rowHovered.value = false;
    flyoutHovered.value = false;
    childHolds.value = 0;
    closing.cancel();
    open.value = false;
  }

  /** Opens without holding (a drag over the group), and the flyouts it sits in too. */
  function reveal() {
    show();
    parent?.reveal();
  }

  const forChildren: FlyoutHold = {
    hold: () => {
      childHolds.value++;
    },
    release: () => {
      childHolds.value = Math.max(0, childHolds.value - 1);
    },
    reveal,
  };

  onBeforeUnmount(() => setParentHold(false));

  return {
    open: open as Readonly<Ref<boolean>>,
    rowHovered,
    flyoutHovered,
    forChildren,
    reveal,
    closeNow,
  };
}
