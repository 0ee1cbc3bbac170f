import { useRouter } from 'vue-router';
import type { MessageKey } from '../i18n/messageKeys';
import { useTransientValue } from '../composables/useTransientValue';
import type { CompareSide } from './jsonCompare';
import { useJsonCompareStore } from './useJsonCompareStore';

interface CompareFeedback {
  position: number;
  side: CompareSide;
  state: 'set' | 'ready';
}

const FEEDBACK_MS = 2000;

/**
 * The "Compare as A/B" hand-over of one results viewer: which card and side last handed a hit
 * over, shown as "Added" for a while or as "Compare" once both slots are filled. Create it in the
 * view that owns the viewer, so it outlives switching between the viewer's layouts.
 */
export function useHitCompareFeedback() {
  const compare = useJsonCompareStore();
  const router = useRouter();
  const feedback = useTransientValue<CompareFeedback | null>(null, FEEDBACK_MS);

  function stateFor(position: number, side: CompareSide): CompareFeedback['state'] | null {
    const f = feedback.value.value;
    return f && f.position === position && f.side === side ? f.state : null;
  }

  function labelKey(position: number, side: CompareSide): MessageKey {
    const state = stateFor(position, side);
    if (state === 'ready') return 'compare.goCompare';
    if (state === 'set') return 'compare.added';
    return side === 'left' ? 'compare.toA' : 'compare.toB';
  }

  async function handOver(hit: unknown, position: number, side: CompareSide): Promise<void> {
    if (stateFor(position, side) === 'ready') {
      await router?.push({ name: 'compare' });
      return;
    }
    await compare.setFromHit(side, hit);
    if (compare.canCompare) feedback.hold({ position, side, state: 'ready' });
    else feedback.show({ position, side, state: 'set' });
  }

  return { stateFor, labelKey, handOver };
}

export type HitCompareFeedback = ReturnType<typeof useHitCompareFeedback>;
