// Sizes and counts as the Indexes view writes them.

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'] as const;

/** A byte count in units of 1024, one decimal beyond bytes ("1.5 GB"); empty when unknown. */
export function sizeText(bytes: number | null): string {
  if (bytes === null || !Number.isFinite(bytes) || bytes < 0) return '';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  if (unit === 0) return `${bytes} B`;
  // 1023.96 KB would print as "1024.0 KB": write it in the next unit instead.
  if (Number(value.toFixed(1)) >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(1)} ${UNITS[unit]}`;
}

// Making an Intl formatter costs far more than using one: a table draws hundreds of cells.
const numberFormats = new Map<string, Intl.NumberFormat | null>();
const dateFormats = new Map<string, Intl.DateTimeFormat | null>();

function formatterFor<T>(cache: Map<string, T | null>, locale: string, make: () => T): T | null {
  let formatter = cache.get(locale);
  if (formatter === undefined) {
    try {
      formatter = make();
    } catch {
      formatter = null;
    }
    cache.set(locale, formatter);
  }
  return formatter;
}

/** A count with the locale's digit grouping; empty when unknown. */
export function countText(count: number | null, locale: string): string {
  if (count === null || !Number.isFinite(count)) return '';
  const format = formatterFor(numberFormats, locale, () => new Intl.NumberFormat(locale));
  return format ? format.format(count) : String(count);
}

/** A creation time as a date and time in the locale's form; empty when unknown. */
export function createdText(millis: number | null, locale: string): string {
  if (millis === null || !Number.isFinite(millis)) return '';
  const date = new Date(millis);
  if (Number.isNaN(date.getTime())) return '';
  const format = formatterFor(dateFormats, locale, () => new Intl.DateTimeFormat(locale, { dateStyle: 'short', timeStyle: 'short' }));
  return format ? format.format(date) : date.toISOString();
}
