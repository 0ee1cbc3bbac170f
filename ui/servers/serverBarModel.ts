// Pure rules of the server bar and the servers menu: status texts, placement, drop positions.
import { productDisplayName } from './clusterConnection';
import { connectionAdviceKey } from './connectionAdvice';
import type { MessageKey } from '../i18n/messageKeys';

export interface StatusState {
  status: 'idle' | 'connecting' | 'connected' | 'error';
  version: string | null;
  product: string | null;
  errorKey: MessageKey | null;
  errorDetail: string | null;
}

export type Translate = (key: MessageKey, params?: Record<string, unknown>) => string;

/** The full and the short status text; both empty when nothing is to be shown. */
export function statusTexts(state: StatusState, t: Translate): { full: string; short: string } {
  const versionText = () => t('connection.version', { product: productDisplayName(state.product), version: state.version });
  if (state.status === 'error') {
    // What to do comes first; the failure's own words follow (and fill only the tooltip when short).
    const advice = t(connectionAdviceKey(state.errorKey, state.errorDetail));
    const full = state.errorDetail ? t('connection.errorWithDetail', { advice, detail: state.errorDetail }) : advice;
    return { full, short: advice };
  }
  let full = '';
  if (state.status === 'connecting') full = state.version ? versionText() : t('connection.connecting');
  else if (state.status === 'connected' && state.version) full = versionText();
  let short = full;
  if (state.status === 'connected' && state.version) {
    short = `${state.product === 'opensearch' ? 'OS' : 'ES'} ${state.version}`;
  }
  return { full, short };
}

const HTTP_SCHEME = /^https?:\/\//i;

/** The text shown over an unfocused host field: the host without http(s)://, or null for none. */
export function hostOverlayText(host: string): string | null {
  const trimmed = host.trim();
  if (!HTTP_SCHEME.test(trimmed)) return null;
  return trimmed.replace(HTTP_SCHEME, '').trim();
}

export const MENU_WIDTH = 280;

export interface MenuPlacementInput {
  toggleRight: number;
  toggleBottom: number;
  menuWidth: number;
  menuHeight: number;
  windowWidth: number;
  windowHeight: number;
}

/** Where the servers menu goes: right-aligned under its toggle and kept inside the window. */
export function placeServersMenu(p: MenuPlacementInput): { left: number; top: number } {
  const width = p.menuWidth > 0 ? p.menuWidth : MENU_WIDTH;
  const left = Math.max(8, Math.min(p.toggleRight - width, p.windowWidth - width - 8));
  let top = p.toggleBottom + 4;
  if (p.menuHeight > 0 && top + p.menuHeight > p.windowHeight - 8) {
    top = Math.max(8, p.windowHeight - p.menuHeight - 8);
  }
  return { left: Math.round(left), top: Math.round(top) };
}

export interface FlyoutPlacementInput {
  rowLeft: number;
  rowRight: number;
  rowTop: number;
  windowWidth: number;
  windowHeight: number;
}

/** Where a group's flyout goes: right of its row, else left of it, and never below the window. */
export function placeGroupFlyout(p: FlyoutPlacementInput): { left: number; top: number } {
  let left = p.rowRight + 4;
  if (left + 260 > p.windowWidth - 8) left = Math.max(8, p.rowLeft - 264);
  let top = p.rowTop;
  const height = Math.min(400, p.windowHeight - 16);
  if (top + height > p.windowHeight - 8) top = Math.max(8, p.windowHeight - 8 - height);
  return { left: Math.round(left), top: Math.round(top) };
}

/** The drop position of a pointer: the first row whose middle lies below it, else the row count. */
export function pointerIndex(rowMiddles: readonly number[], pointerY: number): number {
  const index = rowMiddles.findIndex((middle) => middle > pointerY);
  return index === -1 ? rowMiddles.length : index;
}
