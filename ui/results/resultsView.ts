// Which of the result views are available and which one is shown.
import type { MessageKey } from '../i18n/messageKeys';
import { aggregationsOf } from './aggregationTables';

export type ResultsViewId = 'hits' | 'table' | 'documents' | 'aggregations' | 'full';

export const RESULTS_VIEWS: readonly ResultsViewId[] = ['hits', 'table', 'documents', 'aggregations', 'full'];

export const VIEW_LABEL_KEYS: Readonly<Record<ResultsViewId, MessageKey>> = {
  hits: 'constructor.showViewHits',
  table: 'constructor.showViewTable',
  documents: 'constructor.showViewDocuments',
  aggregations: 'constructor.showViewAggregations',
  full: 'constructor.showViewFull',
};

/** A stored value other than the view identifiers counts as "hits". */
export function readStoredView(value: unknown): ResultsViewId {
  return typeof value === 'string' && (RESULTS_VIEWS as readonly string[]).includes(value)
    ? (value as ResultsViewId)
    : 'hits';
}

export function availableViews(hits: readonly unknown[] | null | undefined, fullData: unknown): ResultsViewId[] {
  const views: ResultsViewId[] = [];
  const isList = Array.isArray(hits);
  if (isList) views.push('hits');
  if (isList && hits.length > 0) views.push('table', 'documents');
  if (aggregationsOf(fullData) !== null) views.push('aggregations');
  if (fullData !== undefined) views.push('full');
  return views;
}

/** The view to show, or null when nothing changes (an error is shown, or no view is available). */
export function chooseView(
  stored: ResultsViewId,
  hits: readonly unknown[] | null | undefined,
  available: readonly ResultsViewId[],
  errorText: string,
): ResultsViewId | null {
  if (errorText !== '' || available.length === 0) return null;
  // Aggregations without hits are the answer: shown unless the full response was asked for.
  const noHits = !Array.isArray(hits) || hits.length === 0;
  if (noHits && available.includes('aggregations') && stored !== 'full') return 'aggregations';
  if (available.includes(stored)) return stored;
  if (Array.isArray(hits)) return available.includes('hits') ? 'hits' : available[0];
  return available.includes('full') ? 'full' : available[0];
}

/** Nearest open card before (-1) or after (+1) the given position, or null. */
export function neighbourOpenCard(
  count: number,
  position: number,
  direction: -1 | 1,
  isCollapsed: (position: number) => boolean,
): number | null {
  for (let p = position + direction; p >= 0 && p < count; p += direction) if (!isCollapsed(p)) return p;
  return null;
}

/** Collapsed hit cards by position; absent means open. */
export type CollapsedMap = Readonly<Record<number, boolean>>;

export function isCardCollapsed(map: CollapsedMap, position: number): boolean {
  return map[position] === true;
}

export function toggledCard(map: CollapsedMap, position: number): CollapsedMap {
  return { ...map, [position]: !map[position] };
}

export function allCardsCollapsed(count: number): CollapsedMap {
  const map: Record<number, boolean> = {};
  for (let i = 0; i < count; i++) map[i] = true;
  return map;
}

/** The stored card column preference: 2 or 3 (also as the leading integer of a text), else 1. */
export function readColumnsPreference(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? parseInt(value.trim(), 10) : NaN;
  return n === 2 || n === 3 ? n : 1;
}
