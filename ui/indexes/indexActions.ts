// The requests of the Indexes view's actions, built as data: method, path and body.
import { createIndexBody } from './createIndexBody';
import { groupNamesForPaths, hasUnsafeName, namesSegment } from './indexTargets';

export const INDEX_ACTIONS = ['close', 'open', 'refresh', 'flush', 'forcemerge', 'clear-cache', 'delete'] as const;
export type IndexAction = (typeof INDEX_ACTIONS)[number];

export interface PlannedRequest {
  method: 'GET' | 'POST' | 'PUT' | 'DELETE';
  path: string;
  body?: string;
}

const ENDPOINT: Record<Exclude<IndexAction, 'delete'>, string> = {
  close: '_close',
  open: '_open',
  refresh: '_refresh',
  flush: '_flush',
  forcemerge: '_forcemerge',
  'clear-cache': '_cache/clear',
};

/**
 * The requests that apply an action to these concrete indexes, split so that no path grows
 * beyond the limit. Null when a name is not a plain index name (a pattern, `_all`, an empty
 * text): such a target is never sent, since the cluster would widen it.
 */
export function actionRequests(action: IndexAction, names: readonly string[]): PlannedRequest[] | null {
  if (names.length === 0 || names.some(hasUnsafeName)) return null;
  return groupNamesForPaths(names).map((group) => {
    const segment = namesSegment(group);
    return action === 'delete' ? { method: 'DELETE', path: segment } : { method: 'POST', path: `${segment}/${ENDPOINT[action]}` };
  });
}

export interface CreateIndexInput {
  name: string;
  shards: string;
  replicas: string;
  /** The settings and mappings as JSON text; blank for none. */
  body: string;
}

export type CreateIndexPlan = { ok: true; request: PlannedRequest } | { ok: false; problem: 'name' | 'shards' | 'replicas' | 'body' };

const WHOLE = /^\d{1,4}$/;

/** The creating request, or what is wrong with the form. Blank shards or replicas are not sent. */
export function createIndexRequest(input: CreateIndexInput): CreateIndexPlan {
  const name = input.name.trim();
  if (name === '' || hasUnsafeName(name) || name !== name.toLowerCase() || /[\\/"<>|#\s]/.test(name)) return { ok: false, problem: 'name' };
  const shards = input.shards.trim();
  const replicas = input.replicas.trim();
  if (shards !== '' && (!WHOLE.test(shards) || Number(shards) < 1)) return { ok: false, problem: 'shards' };
  if (replicas !== '' && !WHOLE.test(replicas)) return { ok: false, problem: 'replicas' };
  // Counts as JSON numbers: "007" is not one.
  const count = (text: string) => (text === '' ? null : String(Number(text)));
  const text = createIndexBody(input.body, { shards: count(shards), replicas: count(replicas) });
  if (text === null) return { ok: false, problem: 'body' };
  return { ok: true, request: { method: 'PUT', path: encodeURIComponent(name), body: text } };
}

export type AliasChange =
  | { kind: 'add'; alias: string; index: string }
  | { kind: 'remove'; alias: string; index: string }
  | { kind: 'move'; alias: string; from: string; to: string };

/** The one `_aliases` request of a change (a move removes and adds at once); null when a name is unfit. */
export function aliasRequest(change: AliasChange): PlannedRequest | null {
  const alias = change.alias.trim();
  if (alias === '' || hasUnsafeName(alias)) return null;
  const names = change.kind === 'move' ? [change.from, change.to] : [change.index];
  if (names.some((name) => name === '' || hasUnsafeName(name))) return null;
  if (change.kind === 'move' && change.from === change.to) return null;
  const actions =
    change.kind === 'add'
      ? [{ add: { index: change.index, alias } }]
      : change.kind === 'remove'
        ? [{ remove: { index: change.index, alias } }]
        : [{ remove: { index: change.from, alias } }, { add: { index: change.to, alias } }];
  return { method: 'POST', path: '_aliases', body: JSON.stringify({ actions }) };
}
