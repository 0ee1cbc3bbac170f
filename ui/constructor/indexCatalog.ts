// The cluster's indexes and aliases as read from its "_alias" endpoint, and the lookups the index
// pickers make in them.

export interface IndexEntry {
  name: string;
  aliases: string[];
}

export interface AliasGroup {
  name: string;
  indexes: string[];
}

export interface IndexCatalog {
  indexes: IndexEntry[];
  aliases: AliasGroup[];
}

/** How an index pick list shows the catalog: grouped by alias, or one row per index. */
export type IndexesShowMode = 'groupByAlias' | 'indexList';

/** Name of the group that collects the indexes without alias; always the last group. */
export const NO_ALIAS_GROUP = 'no alias';

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Plain code-unit order, as index names are compared everywhere in the catalog. */
export function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Index entries sorted by name and alias groups by alias, with "no alias" last when needed. */
export function parseAliasCatalog(reply: unknown): IndexCatalog {
  if (!isRecord(reply)) return { indexes: [], aliases: [] };
  const indexes: IndexEntry[] = [];
  const byAlias = new Map<string, string[]>();
  const withoutAlias: string[] = [];
  for (const [name, value] of Object.entries(reply)) {
    const aliasObject = isRecord(value) && isRecord(value.aliases) ? value.aliases : {};
    const aliases = Object.keys(aliasObject);
    indexes.push({ name, aliases });
    for (const alias of aliases) {
      const members = byAlias.get(alias);
      if (members) members.push(name);
      else byAlias.set(alias, [name]);
    }
    if (aliases.length === 0) withoutAlias.push(name);
  }
  const aliases: AliasGroup[] = [...byAlias.keys()]
    .sort(compareCodeUnits)
    .map((alias) => ({ name: alias, indexes: byAlias.get(alias)!.sort(compareCodeUnits) }));
  if (withoutAlias.length > 0) aliases.push({ name: NO_ALIAS_GROUP, indexes: withoutAlias.sort(compareCodeUnits) });
  indexes.sort((a, b) => compareCodeUnits(a.name, b.name));
  return { indexes, aliases };
}

/** Data stream names from a `_data_stream` reply, sorted; none from a reply of another shape. */
export function parseDataStreamNames(reply: unknown): string[] {
  const streams = isRecord(reply) && Array.isArray(reply.data_streams) ? reply.data_streams : [];
  const names = new Set<string>();
  for (const stream of streams) if (isRecord(stream) && typeof stream.name === 'string' && stream.name !== '') names.add(stream.name);
  return [...names].sort(compareCodeUnits);
}

function filterText(text: string | null | undefined): string {
  return (text ?? '').trim().toLowerCase();
}

/** Entries whose name or one of whose aliases contains the text; each keeps only matching aliases. */
export function filterIndexEntries(entries: readonly IndexEntry[], text: string | null | undefined): IndexEntry[] {
  const needle = filterText(text);
  if (!needle) return entries as IndexEntry[];
  const kept: IndexEntry[] = [];
  for (const entry of entries) {
    const aliases = entry.aliases.filter((alias) => alias.toLowerCase().includes(needle));
    if (aliases.length > 0 || entry.name.toLowerCase().includes(needle)) kept.push({ name: entry.name, aliases });
  }
  return kept;
}

/** Groups with the indexes that contain the text, or an alias named so (never "no alias" by name). */
export function filterAliasGroups(groups: readonly AliasGroup[], text: string | null | undefined): AliasGroup[] {
  const needle = filterText(text);
  if (!needle) return groups as AliasGroup[];
  const kept: AliasGroup[] = [];
  for (const group of groups) {
    const indexes = group.indexes.filter((index) => index.toLowerCase().includes(needle));
    const keptByName = group.name !== NO_ALIAS_GROUP && group.name.toLowerCase().includes(needle);
    if (indexes.length > 0 || keptByName) kept.push({ name: group.name, indexes });
  }
  return kept;
}

/** The trimmed text is exactly (case-sensitively) an index or alias name of the catalog. */
export function catalogHasName(catalog: IndexCatalog, text: string | null | undefined): boolean {
  const name = (text ?? '').trim();
  if (!name) return false;
  return (
    catalog.indexes.some((entry) => entry.name === name || entry.aliases.includes(name)) ||
    catalog.aliases.some((group) => group.name !== NO_ALIAS_GROUP && group.name === name)
  );
}
