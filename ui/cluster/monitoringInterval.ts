// The per-host polling interval of node statistics, in seconds.
export const DEFAULT_INTERVAL_SEC = 3;
export const MAX_INTERVAL_SEC = 3600;

/** The interval to poll at: unreadable or below 1 gives the default 3, above 3600 gives 3600. */
export function clampMonitoringInterval(value: unknown): number {
  let n: number;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string') n = Number.parseInt(value, 10);
  else return DEFAULT_INTERVAL_SEC;
  if (Number.isNaN(n) || n < 1) return DEFAULT_INTERVAL_SEC;
  return n > MAX_INTERVAL_SEC ? MAX_INTERVAL_SEC : n;
}
