// The requests of the Indexes view's actions, built as data: method, path and body.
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
  let body: Record<string, unknown> = {};
  if (input.body.trim() !== '') {
    let parsed: unknown;
    try {
      parsed = JSON.parse(input.body);
    } catch {
      return { ok: false, problem: 'body' };
    }
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return { ok: false, problem: 'body' };
    body = parsed as Record<string, unknown>;
  }
  if (shards !== '' || replicas !== '') {
    const given = body.settings;
    const settings: Record<string, unknown> = given !== null && typeof given === 'object' && !Array.isArray(given) ? { ...(given as Record<string, unknown>) } : {};
    const givenIndex = settings.index;
    const index: Record<string, unknown> =
      givenIndex !== null && typeof givenIndex === 'object' && !Array.isArray(givenIndex) ? { ...(givenIndex as Record<string, unknown>) } : {};
    // The form's fields win over the same settings written in the body, in either spelling.
    if (shards !== '') {
      delete settings.number_of_shards;
      delete settings['index.number_of_shards'];
      index.number_of_shards = Number(shards);
    }
    if (replicas !== '') {
      delete settings.number_of_replicas;
      delete settings['index.number_of_replicas'];
      index.number_of_replicas = Number(replicas);
    }
    settings.index = index;
    body = { ...body, settings };
  }
  const text = Object.keys(body).length === 0 ? undefined : JSON.stringify(body);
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
