// The three texts that describe a history entry in the list.
import type { TranslateKey } from '../i18n/messageKeys';
import { directRequestText } from '../direct/directRequest';
import { normalizeSourceFields, type FilterRow, type SortRow } from '../constructor/queryModel';
import type { HistoryEntry } from './queryHistory';

export function historyEntryTitle(entry: HistoryEntry, t: TranslateKey): string {
  if (entry.type === 'constructor') return entry.index.trim() || t('history.noIndex');
  return entry.direct_index.trim() || entry.direct_url.trim() || t('history.noUrl');
}

export function historyEntryKind(entry: HistoryEntry, t: TranslateKey): string {
  if (entry.type === 'direct') return t('history.direct');
  return t(entry.parts.length > 0 ? 'history.constructorWithFilters' : 'history.constructorMatchAll');
}

const lessOrEqual = (inclusive: boolean) => (inclusive ? ' ≤ ' : ' < ');

export function filterRowSummary(row: Partial<FilterRow>): string {
  const head = [row.type, row.field, row.nestedPath ? `nested:${row.nestedPath}` : '', row.globalType, row.filterType]
    .filter((part): part is string => typeof part === 'string' && part !== '')
    .join(' ');
  if (row.filterType !== 'range') return (row.value ? `${head} ${row.value}` : head).trim();
  const lower = row.valueFrom ? `${row.valueFrom}${lessOrEqual(row.rangeFrom === 'gte')}` : '';
  const upper = row.valueTo ? `${lessOrEqual(row.rangeTo === 'lte')}${row.valueTo}` : '';
  return `${head} ${lower}x${upper}`.trim();
}

/** "price desc, created asc missing _last": the rows with a field, in order; '' for none. */
export function sortSummary(rows: readonly SortRow[] | undefined): string {
  return (Array.isArray(rows) ? rows : [])
    .filter((row) => typeof row.field === 'string' && row.field.trim() !== '')
    .map((row) => [row.field.trim(), row.order, row.missing ? `missing ${row.missing}` : ''].filter(Boolean).join(' '))
    .join(', ');
}

export function historyEntryText(entry: HistoryEntry, host: string, t: TranslateKey): string {
  if (entry.type === 'direct') return directRequestText(host, entry).trimEnd();
  const fields = normalizeSourceFields(entry.sourceFields);
  const lines = [
    fields.length > 0 ? t('history.selectedFields', { fields: fields.join(', ') }) : t('history.selectedFieldsAll'),
    t('history.filters'),
  ];
  if (entry.parts.length === 0) lines.push(t('history.noFilters'));
  else for (const row of entry.parts) lines.push(`- ${filterRowSummary(row)}`);
  const sort = sortSummary(entry.sort);
  if (sort !== '') lines.push(t('history.sortRows', { rows: sort }));
  return lines.join('\n');
}
