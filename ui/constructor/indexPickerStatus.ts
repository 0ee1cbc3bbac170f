// What the line above the index input says, from the connection and catalog state.
import type { MessageKey } from '../i18n/messageKeys';

export interface IndexPickerState {
  host: string;
  indexesErrorKey: MessageKey | null;
  indexesErrorDetail: string | null;
  indexSelected: boolean;
  loadingIndexes: boolean;
  catalogLoaded: boolean;
  indexCount: number;
  connectionStatus: string;
  /** Why the last connect failed; after an authentication failure the hint points to the lock. */
  connectionErrorKey?: MessageKey | null;
}

/** A message key to translate, a text to show as it is, or nothing. */
export type StatusLine = { key: MessageKey } | { text: string } | null;

export function indexPickerStatus(s: IndexPickerState): StatusLine {
  if (!s.host.trim()) return { key: 'constructor.setHostHint' };
  if (s.indexesErrorKey || s.indexesErrorDetail) return s.indexesErrorDetail ? { text: s.indexesErrorDetail } : { key: s.indexesErrorKey! };
  if (s.indexSelected) return null;
  if (s.loadingIndexes) return { key: 'constructor.loadingIndexes' };
  if (s.catalogLoaded) return s.indexCount === 0 ? { key: 'constructor.noIndexes' } : null;
  if (s.connectionStatus === 'connecting' || s.connectionStatus === 'connected') return { key: 'constructor.loadingIndexes' };
  return { key: s.connectionErrorKey === 'connection.authFailed' ? 'connection.openLockHint' : 'constructor.clickConnectHint' };
}

/** The index input row: a host, no catalog error, and an index entered or a non-empty catalog at rest. */
export function showIndexRow(s: IndexPickerState): boolean {
  if (!s.host.trim() || s.indexesErrorKey || s.indexesErrorDetail) return false;
  return s.indexSelected || (!s.loadingIndexes && s.catalogLoaded && s.indexCount > 0);
}
