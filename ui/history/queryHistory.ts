// Per-host history of successful constructor searches and direct requests, newest first.
import type { KeyValueStorage } from '../platform/types';
import { historyStorageKey } from '../platform/storageKeys';
import { normalizeSourceFields, readFilterRow, readSortRows, type FilterRow, type SortRow } from '../constructor/queryModel';

export const HISTORY_LIMIT = 20;

export interface ConstructorHistoryEntry {
  type: 'constructor';
  index: string;
  size: number;
  page: number;
  parts: FilterRow[];
  sourceFields: string[];
  /** Absent in entries stored before searches could be sorted; read as no sort. */
  sort: SortRow[];
}

export interface DirectHistoryVariable {
  name: string;
  value: string;
}

export interface DirectHistoryEntry {
  type: 'direct';
  direct_query_type: string;
  direct_index: string;
  direct_url: string;
  direct_query: string;
  direct_query_variables: DirectHistoryVariable[];
}

export type HistoryEntry = ConstructorHistoryEntry | DirectHistoryEntry;

/** Storage key of a host's list: "vaq_" and the host text trimmed (not normalised again). */
export function historyKey(host: string): string {
  return historyStorageKey(host);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const text = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);
const finiteNumber = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

function readConstructorEntry(value: Record<string, unknown>): ConstructorHistoryEntry | null {
  if (typeof value.index !== 'string') return null;
  const parts = Array.isArray(value.parts) ? value.parts.map(readFilterRow).filter((row): row is FilterRow => row !== null) : [];
  return {
    type: 'constructor',
    index: value.index,
    size: finiteNumber(value.size, 10),
    page: finiteNumber(value.page, 1),
    parts,
    sourceFields: normalizeSourceFields(Array.isArray(value.sourceFields) ? value.sourceFields : []),
    sort: readSortRows(value.sort),
  };
}

function readDirectEntry(value: Record<string, unknown>): DirectHistoryEntry {
  const variables = Array.isArray(value.direct_query_variables) ? value.direct_query_variables : [];
  return {
    type: 'direct',
    direct_query_type: text(value.direct_query_type, 'POST'),
    direct_index: text(value.direct_index),
    direct_url: text(value.direct_url),
    direct_query: text(value.direct_query),
    direct_query_variables: variables.filter(isRecord).map((v) => ({ name: text(v.name), value: text(v.value) })),
  };
}

/** A stored entry in its canonical form, or null when it is not a history entry at all. */
export function readHistoryEntry(value: unknown): HistoryEntry | null {
  if (!isRecord(value)) return null;
  if (value.type === 'constructor') return readConstructorEntry(value);
  if (value.type === 'direct') return readDirectEntry(value);
  return null;
}

/** The stored list without the elements that are not entries, at most `limit` long. */
export function readHistoryList(value: unknown, limit = HISTORY_LIMIT): HistoryEntry[] {
  if (!Array.isArray(value)) return [];
  const list: HistoryEntry[] = [];
  for (const element of value) {
    if (list.length >= limit) break;
    const entry = readHistoryEntry(element);
    if (entry) list.push(entry);
  }
  return list;
}

/** Reads the stored value; a text that is no longer JSON counts as nothing stored. */
async function readStored(storage: KeyValueStorage, key: string): Promise<unknown> {
  try {
    return await storage.get(key);
  } catch (error) {
    if (error instanceof SyntaxError) {
      console.warn('[history] stored list is not JSON; starting a new one', key);
      return null;
    }
    throw error;
  }
}

/** Puts the entry at the front, removing earlier equal entries, and keeps at most `limit`. */
export async function addHistoryEntry(storage: KeyValueStorage, host: string, entry: HistoryEntry, limit = HISTORY_LIMIT): Promise<void> {
  const key = historyKey(host);
  const fresh = readHistoryEntry(structuredCloneJson(entry));
  if (!fresh) throw new Error('Not a history entry');
  const serialized = JSON.stringify(fresh);
  const stored = readHistoryList(await readStored(storage, key), Number.MAX_SAFE_INTEGER);
  const list = [fresh, ...stored.filter((old) => JSON.stringify(old) !== serialized)].slice(0, Math.max(0, limit));
  await storage.set(key, list);
}

export async function loadHistory(storage: KeyValueStorage, host: string): Promise<HistoryEntry[]> {
  if (!host.trim()) return [];
  return readHistoryList(await readStored(storage, historyKey(host)));
}

export async function clearHistory(storage: KeyValueStorage, host: string): Promise<void> {
  if (!host.trim()) return;
  await storage.remove(historyKey(host));
}

/** A deep copy through JSON, as the entry will be stored. */
function structuredCloneJson<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}
