// Where the time of one interaction goes, from the action to its painted frame, measured in the page:
// the action itself (the event and its handlers), the page's update (Vue's flush runs in the
// microtask the action queued, so a microtask queued after it runs once the view is updated),
// style and layout (forced right then: the engine would do the same work before the next frame,
// the layout often from a timer of its own), the wait for the next animation frame, and what is
// left until a message posted from that frame runs (paint and compositing).
import { fmt, median } from './benchTools.js';

export interface FramePhases {
  action: number;
  update: number;
  style: number;
  layout: number;
  wait: number;
  paint: number;
  total: number;
}

/**
 * Page-side helper: `timePhases(act)` runs `act()` and resolves to its FramePhases. A promise that
 * `act` returns is awaited as part of the action.
 */
export const FRAME_PHASES = `
  const timePhases = async (act) => {
    const t0 = performance.now();
    const pending = act();
    if (pending && typeof pending.then === 'function') await pending;
    const t1 = performance.now();
    await Promise.resolve();
    return finishPhases(t0, t1);
  };
  // From the page's update (t1: the action's end) on; the caller is in a microtask right after it.
  const finishPhases = (t0, t1) => {
    const t2 = performance.now();
    getComputedStyle(document.body).color;
    const t3 = performance.now();
    document.body.getBoundingClientRect();
    const t4 = performance.now();
    return new Promise((resolve) => requestAnimationFrame(() => {
      const t5 = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const t6 = performance.now();
        resolve({ action: t1 - t0, update: t2 - t1, style: t3 - t2, layout: t4 - t3, wait: t5 - t4, paint: t6 - t5, total: t6 - t0 });
      };
      channel.port2.postMessage(0);
    }));
  };`;

/** One line of medians per phase. */
export function phasesLine(samples: readonly FramePhases[]): string {
  const of = (key: keyof FramePhases) => fmt(median(samples.map((s) => s[key])), 1);
  return `action ${of('action')} ms, page update ${of('update')} ms, style ${of('style')} ms, layout ${of('layout')} ms, wait for the frame ${of('wait')} ms, paint ${of('paint')} ms (total ${of('total')} ms)`;
}
