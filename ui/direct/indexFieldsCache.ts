// The field names of the indexes a request names, read once from each index's mapping and kept
// for the session, so that body completion never calls the cluster on a keystroke.
import { parseMappings } from '../constructor/fieldMappings';
import { joinHostPath, normalizeHost } from '../servers/hostText';
import type { HttpTransport } from '../platform/types';
import type { FieldName } from '../editor/bodyCompletion';

/** Indexes whose fields are kept; the oldest goes first. */
export const CACHED_INDEXES = 20;
/** A failed read is tried again after this long. */
export const RETRY_AFTER_MS = 30_000;

interface Entry {
  fields: FieldName[];
  failedAt: number | null;
  loading: boolean;
}

export function createIndexFieldsCache(http: () => HttpTransport, now: () => number = Date.now) {
  const entries = new Map<string, Entry>();

  async function read(key: string, host: string, index: string, entry: Entry): Promise<void> {
    try {
      const response = await http().request({ url: joinHostPath(host, `${encodeURI(index)}/_mapping`), method: 'GET' });
      if (!response.ok || typeof response.data !== 'object' || response.data === null) throw new Error(`HTTP ${response.status}`);
      const names = new Map<string, string | undefined>();
      for (const field of parseMappings(response.data).fields) if (!names.has(field.name)) names.set(field.name, field.esType);
      entry.fields = [...names].map(([name, type]) => ({ name, type })).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      entry.failedAt = null;
    } catch (error) {
      console.warn('[direct] fields of the index unreadable', key, error);
      entry.failedAt = now();
    } finally {
      entry.loading = false;
    }
  }

  /** The fields known for the index now; starts one read when none is known yet. */
  function fieldsOf(host: string, index: string): readonly FieldName[] {
    if (!host.trim() || !index || index.startsWith('_') || /[<>\s]/.test(index)) return [];
    const key = `${normalizeHost(host)}\n${index}`;
    let entry = entries.get(key);
    if (entry && !entry.loading && entry.failedAt !== null && now() - entry.failedAt >= RETRY_AFTER_MS) {
      entries.delete(key);
      entry = undefined;
    }
    if (!entry) {
      entry = { fields: [], failedAt: null, loading: true };
      entries.set(key, entry);
      if (entries.size > CACHED_INDEXES) entries.delete(entries.keys().next().value!);
      void read(key, host, index, entry);
    }
    return entry.fields;
  }

  function clear(): void {
    entries.clear();
  }

  return { fieldsOf, clear };
}
