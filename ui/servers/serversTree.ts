// The tree that the saved-servers list forms, and the pure operations on it.
import { normalizeHost } from './hostText';
import type { ServerEntry } from './serverEntry';

/** The group that contains the entry, or null at the top level ("" counts as top level). */
export function parentIdOf(entry: ServerEntry): string | null {
  return entry.group_id ? entry.group_id : null;
}

export function topLevelEntries(list: readonly ServerEntry[]): ServerEntry[] {
  return list.filter((e) => parentIdOf(e) === null);
}

export function childrenOf(list: readonly ServerEntry[], groupId: string | null): ServerEntry[] {
  return list.filter((e) => parentIdOf(e) === groupId);
}

/** The group's own id and the ids of every group nested inside it, at any depth. */
export function descendantGroupIds(list: readonly ServerEntry[], groupId: string): Set<string> {
  const ids = new Set([groupId]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const e of list) {
      if (e.is_group && !ids.has(e.id) && e.group_id !== undefined && ids.has(e.group_id)) {
        ids.add(e.id);
        grew = true;
      }
    }
  }
  return ids;
}

/** The alias of a host text: "Group / Name" inside a group, the name at the top level. */
export function aliasOfHost(list: readonly ServerEntry[], hostText: string): string | null {
  const target = normalizeHost(hostText);
  const entry = list.find((e) => !e.is_group && normalizeHost(e.host ?? '') === target);
  if (!entry || !entry.name) return null;
  const parentId = parentIdOf(entry);
  const group = parentId === null ? undefined : list.find((e) => e.is_group && e.id === parentId);
  return group ? `${group.name} / ${entry.name}` : entry.name;
}

/** The list without the entry and, for a group, without everything nested inside it. */
export function withoutEntry(list: readonly ServerEntry[], entry: ServerEntry): ServerEntry[] {
  if (!entry.is_group) return list.filter((e) => e.id !== entry.id);
  const ids = descendantGroupIds(list, entry.id);
  return list.filter((e) => {
    if (e.id === entry.id) return false;
    if (e.is_group) return !ids.has(e.id);
    return !(e.group_id !== undefined && ids.has(e.group_id));
  });
}

export function canMoveEntry(list: readonly ServerEntry[], id: string, targetGroupId: string | null): boolean {
  const entry = list.find((e) => e.id === id);
  if (!entry) return false;
  if (entry.is_group && entry.fixed === true) return false;
  if (targetGroupId === null || !entry.is_group) return true;
  return !descendantGroupIds(list, entry.id).has(targetGroupId);
}

/**
 * The list in tree order: a depth-first walk from the top level, each group directly followed
 * by its children. Entries that no walk reaches (their group does not exist) are kept at the end
 * in their old order, so that a move never loses stored data.
 */
export function flattenTree(list: readonly ServerEntry[]): ServerEntry[] {
  const byParent = new Map<string | null, ServerEntry[]>();
  for (const e of list) {
    const key = parentIdOf(e);
    const siblings = byParent.get(key);
    if (siblings) siblings.push(e);
    else byParent.set(key, [e]);
  }
  const out: ServerEntry[] = [];
  const seen = new Set<ServerEntry>();
  const walk = (parent: string | null) => {
    for (const e of byParent.get(parent) ?? []) {
      if (seen.has(e)) continue;
      seen.add(e);
      out.push(e);
      if (e.is_group) walk(e.id);
    }
  };
  walk(null);
  for (const e of list) if (!seen.has(e)) out.push(e);
  return out;
}

/**
 * Moves an entry into a group (or the top level, null) at an index counted in the destination
 * as it was before the move. Returns null when the move is not allowed.
 */
export function moveEntry(list: readonly ServerEntry[], id: string, targetGroupId: string | null, index: number): ServerEntry[] | null {
  if (!canMoveEntry(list, id, targetGroupId)) return null;
  const entry = list.find((e) => e.id === id)!;
  const sourceParent = parentIdOf(entry);
  const source = childrenOf(list, sourceParent);
  const p = source.indexOf(entry);
  const moved: ServerEntry = { ...entry };
  if (targetGroupId === null) delete moved.group_id;
  else moved.group_id = targetGroupId;

  const rest = list.filter((e) => e !== entry);
  const destination = childrenOf(rest, targetGroupId);
  let at = Number.isFinite(index) ? Math.trunc(index) : destination.length;
  if (sourceParent === targetGroupId && p < at) at -= 1;
  at = Math.max(0, Math.min(at, destination.length));

  // Place the entry in the flat array right before the sibling it must precede, or after the
  // last sibling; flattening then writes every group's children in that order.
  const before = destination[at];
  const result = [...rest];
  if (before) result.splice(result.indexOf(before), 0, moved);
  else if (destination.length) result.splice(result.indexOf(destination[destination.length - 1]) + 1, 0, moved);
  else result.push(moved);
  return flattenTree(result);
}
