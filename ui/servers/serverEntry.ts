import { normalizeHost } from './hostText';

/** The colours a saved host can carry, so that a cluster is recognised at a glance. */
export const HOST_COLOURS = ['green', 'amber', 'red'] as const;
export type HostColour = (typeof HOST_COLOURS)[number];

export function isHostColour(value: unknown): value is HostColour {
  return typeof value === 'string' && (HOST_COLOURS as readonly string[]).includes(value);
}

/** One saved element of the servers tree: a host or a group. Field names are the stored ones. */
export interface ServerEntry {
  id: string;
  name: string;
  is_group: boolean;
  host?: string;
  fixed?: boolean;
  group_id?: string;
  /** A host on which requests that may change data are refused; absent when not. */
  readonly?: boolean;
  /** A host's colour; absent for none. */
  colour?: HostColour;
}

function groupIdOf(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** Reads one stored element back; null when it has to be dropped. */
export function sanitizeServerEntry(value: unknown): ServerEntry | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.id !== 'string' && !(typeof raw.id === 'number' && Number.isFinite(raw.id))) return null;
  const id = String(raw.id);
  const name = typeof raw.name === 'string' ? raw.name : '';
  const groupId = groupIdOf(raw.group_id);
  if (raw.is_group === true || raw.is_group === 1) {
    const group: ServerEntry = { id, name, is_group: true, fixed: raw.fixed === true };
    if (groupId !== undefined) group.group_id = groupId;
    return group;
  }
  if (typeof raw.host !== 'string') return null;
  const host = normalizeHost(raw.host);
  if (!host) return null;
  const entry: ServerEntry = { id, name, is_group: false, host };
  if (groupId !== undefined) entry.group_id = groupId;
  if (raw.readonly === true) entry.readonly = true;
  if (isHostColour(raw.colour)) entry.colour = raw.colour;
  return entry;
}

/** Reads a stored list: anything but an array is an empty list; bad elements are dropped. */
export function sanitizeServerList(value: unknown): ServerEntry[] {
  if (!Array.isArray(value)) return [];
  const list: ServerEntry[] = [];
  for (const element of value) {
    const entry = sanitizeServerEntry(element);
    if (entry) list.push(entry);
  }
  return list;
}

/** Reads the stored list of read-only hosts that are not saved servers: normalised texts, no blanks. */
export function sanitizeHostList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const hosts = new Set<string>();
  for (const element of value) {
    const host = typeof element === 'string' ? normalizeHost(element) : '';
    if (host) hosts.add(host);
  }
  return [...hosts];
}
