// One repeating timer that can be restarted with another period and cancelled.
export interface RepeatingTimer {
  start(periodMs: number, tick: () => void): void;
  stop(): void;
  readonly running: boolean;
}

export function createRepeatingTimer(): RepeatingTimer {
  let handle: ReturnType<typeof setInterval> | null = null;
  return {
    start(periodMs, tick) {
      this.stop();
      handle = setInterval(tick, periodMs);
    },
    stop() {
      if (handle !== null) clearInterval(handle);
      handle = null;
    },
    get running() {
      return handle !== null;
    },
  };
}
