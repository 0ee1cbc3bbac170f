// The index an import writes to, as the person typed it.
import { hasUnsafeName } from '../indexes/indexTargets';

/** Index names are lowercase, without spaces or \ / * ? " < > | , # and not starting with _ or -. */
export function isImportIndexName(name: string): boolean {
  return name !== '' && name.length <= 255 && !hasUnsafeName(name) && name === name.toLowerCase() && !/[\\/"<>|#\s:]/.test(name);
}

/** An index name suggested by a file name: its base, lowercased, with what a name may not hold taken out. */
export function indexNameOfFile(fileName: string): string {
  const base = fileName.replace(/\.(ndjson|jsonl|json|csv|txt)$/i, '').toLowerCase();
  const cleaned = base.replace(/[\\/*?"<>|,#\s:]+/g, '-').replace(/^[-_.+]+/, '');
  return isImportIndexName(cleaned) ? cleaned : '';
}
