// How a metric value is written, and the vertical range of its chart.
import { leadingNumber } from './jsonShape';

function valueAsNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  return leadingNumber(textOf(value));
}

function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === null || value === undefined) return String(value);
  if (typeof value === 'object') return JSON.stringify(value) ?? '';
  return String(value);
}

/** Whether |n| lies exactly halfway between two one-decimal values. */
function isExactTenthHalf(n: number): boolean {
  const text = Math.abs(n).toFixed(20);
  return /^\d+\.\d50+$/.test(text);
}

/** n rounded to one decimal, an exact half going away from zero, always with one decimal digit. */
export function oneDecimal(n: number): string {
  const text = Math.abs(n).toFixed(1);
  return n < 0 && text !== '0.0' ? `-${text}` : text;
}

/** n rounded to one decimal with an exact half going upward, in its shortest form. */
function percentText(n: number): string {
  let text = Math.abs(n).toFixed(1);
  if (n < 0 && isExactTenthHalf(n)) {
    // toFixed rounds halves away from zero; upward means toward zero for a negative number.
    text = (Number(text) - 0.1).toFixed(1);
  }
  const shortest = String(Number(text));
  return n < 0 && shortest !== '0' ? `-${shortest}` : shortest;
}

/** A whole number in plain decimal digits, never in exponent form. */
function wholeText(n: number): string {
  return Math.abs(n) < 1e21 ? n.toFixed(0) : BigInt(n).toString();
}

/** The value divided by a power of ten with exactly one decimal, computed without float error where exact. */
function scaled(n: number, divisor: number): string {
  if (Number.isSafeInteger(n)) {
    const tenth = divisor / 10;
    const abs = Math.abs(n);
    let units = Math.trunc(abs / tenth);
    if ((abs - units * tenth) * 2 >= tenth) units += 1;
    const text = `${Math.trunc(units / 10)}.${units % 10}`;
    return n < 0 && units !== 0 ? `-${text}` : text;
  }
  return oneDecimal(n / divisor);
}

function bytesText(n: number): string {
  const abs = Math.abs(n);
  if (abs >= 1e9) return `${scaled(n, 1e9)} GB`;
  if (abs >= 1e6) return `${scaled(n, 1e6)} MB`;
  if (abs >= 1e3) return `${scaled(n, 1e3)} KB`;
  return `${wholeText(Math.round(n))} B`;
}

export function formatMetricValue(value: unknown, metricName: string): string {
  const n = valueAsNumber(value);
  if (n === null) return textOf(value);
  const name = metricName.toLowerCase();
  if (name.includes('percent')) return `${percentText(n)}%`;
  if (name.includes('bytes')) return bytesText(n);
  return Number.isInteger(n) ? wholeText(n) : oneDecimal(n);
}

export type ChartBound = number | string | null | undefined;

export interface ChartRange {
  min: number;
  max: number;
}

function readBound(bound: ChartBound): number | null {
  if (bound === null || bound === undefined || bound === '') return null;
  if (typeof bound === 'number') return Number.isFinite(bound) ? bound : null;
  if (typeof bound === 'string') return leadingNumber(bound);
  return null;
}

/**
 * The vertical range of a chart: fixed bounds where given, else from the values. The result never
 * runs upside down: bounds typed the wrong way round are taken as a pair in order, and a single
 * bound on the wrong side of the values is left out.
 */
export function chartRange(metricName: string, values: readonly unknown[], min: ChartBound, max: ChartBound): ChartRange {
  let lowBound = readBound(min);
  let highBound = readBound(max);
  if (lowBound !== null && highBound !== null && lowBound > highBound) [lowBound, highBound] = [highBound, lowBound];
  const range = rangeWithBounds(metricName, values, lowBound, highBound);
  return range.min > range.max ? rangeWithBounds(metricName, values, null, null) : range;
}

function rangeWithBounds(metricName: string, values: readonly unknown[], lowBound: number | null, highBound: number | null): ChartRange {
  if (lowBound !== null && highBound !== null && lowBound < highBound) return { min: lowBound, max: highBound };
  const name = metricName.toLowerCase();
  if (name.includes('percent') || name.includes('_pct')) return { min: lowBound ?? 0, max: highBound ?? 100 };
  const finite = values.filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
  if (finite.length === 0) return { min: lowBound ?? 0, max: highBound ?? 1 };
  let lo = finite[0];
  let hi = finite[0];
  for (const v of finite) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  const margin = lo === hi ? 0.15 * Math.max(Math.abs(lo), 1) : 0.12 * (hi - lo);
  return { min: lowBound ?? lo - margin, max: highBound ?? hi + margin };
}
