// What the delete dialog asks to be typed, and the totals it shows.
import type { IndexRow } from './indexRows';

/** The text that enables deleting: the name for one index, the count for several. */
export function expectedConfirmation(names: readonly string[]): string {
  return names.length === 1 ? names[0] : String(names.length);
}

/** Whether the typed text is exactly what is asked (no trimming, letter case counts). */
export function confirmationMatches(names: readonly string[], typed: string): boolean {
  return names.length > 0 && typed === expectedConfirmation(names);
}

export interface DeleteImpact {
  indexes: number;
  /** Null when no index's count is known. */
  docs: number | null;
  bytes: number | null;
}

/** The summed documents and sizes of the rows; unknown figures are left out of the sums. */
export function deleteImpact(rows: readonly Pick<IndexRow, 'docs' | 'storeBytes'>[]): DeleteImpact {
  let docs: number | null = null;
  let bytes: number | null = null;
  for (const row of rows) {
    if (row.docs !== null) docs = (docs ?? 0) + row.docs;
    if (row.storeBytes !== null) bytes = (bytes ?? 0) + row.storeBytes;
  }
  return { indexes: rows.length, docs, bytes };
}
