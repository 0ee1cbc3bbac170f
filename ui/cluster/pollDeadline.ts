// A statistics poll of the monitoring timer may wait only so long: a node that never answers must
// not hold the timer's one poll slot for good.
export const MIN_POLL_DEADLINE_MS = 10_000;

/** How long a timer poll may wait for its answers: the polling interval, at least 10 seconds. */
export function pollDeadlineMs(intervalSec: number): number {
  const interval = Number.isFinite(intervalSec) ? intervalSec * 1000 : 0;
  return Math.max(interval, MIN_POLL_DEADLINE_MS);
}

export class PollDeadlineError extends Error {
  constructor(ms: number) {
    super(`No answer within ${Math.round(ms / 1000)} s`);
    this.name = 'PollDeadlineError';
  }
}

export interface DeadlinedWork<T> {
  /** Settles with the work, or rejects at the deadline or on cancel, whichever comes first. */
  promise: Promise<T>;
  /** Aborts the work's signal and rejects the promise now (nothing when it has settled). */
  cancel(): void;
}

/**
 * Runs work with a signal that is aborted at the deadline or on cancel. The promise rejects at that
 * moment even when the work does not heed its signal, so a caller never waits past the deadline.
 */
export function withDeadline<T>(work: (signal: AbortSignal) => Promise<T>, ms: number): DeadlinedWork<T> {
  const controller = new AbortController();
  let abandon: (reason: Error) => void = () => {};
  const abandoned = new Promise<never>((_resolve, reject) => {
    abandon = reject;
  });
  const stop = (reason: Error) => {
    if (controller.signal.aborted) return;
    controller.abort(reason);
    abandon(reason);
  };
  const timer = setTimeout(() => stop(new PollDeadlineError(ms)), ms);
  const promise = Promise.race([work(controller.signal), abandoned]).finally(() => clearTimeout(timer));
  // A rejection nobody waits for any more (after cancel) must not surface as unhandled.
  abandoned.catch(() => {});
  return {
    promise,
    cancel: () => stop(new Error('Poll cancelled')),
  };
}
