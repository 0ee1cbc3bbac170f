// The leaf fields of a "_mapping" reply and the lookups the constructor makes in them.
import { compareCodeUnits, isRecord } from './indexCatalog';

export interface FieldRecord {
  /** Full dotted path. */
  name: string;
  /** Mapping type the field was found under; absent for typeless mappings. */
  indexType?: string;
  /** The field's data type as the mapping states it. */
  esType?: string;
  /** Path of the closest enclosing field of type "nested", the field itself included. */
  nestedPath?: string;
}

export interface ParsedMappings {
  fields: FieldRecord[];
  indexTypes: string[];
}

/** The members of a filter row that nested-path resolution reads and writes. */
export interface NestedPathRow {
  type?: string;
  field: string;
  nestedPath: string;
}

interface WalkFrame {
  members: Array<[string, unknown]>;
  next: number;
  prefix: string;
  nestedPath: string | undefined;
}

/**
 * Appends the leaves under a node's "properties" in member order. Iterative, so that a hostile
 * reply nested thousands of levels deep cannot exhaust the stack.
 */
function walkProperties(node: Record<string, unknown>, indexType: string | undefined, out: FieldRecord[]): void {
  if (!isRecord(node.properties)) return;
  const stack: WalkFrame[] = [{ members: Object.entries(node.properties), next: 0, prefix: '', nestedPath: undefined }];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    if (frame.next >= frame.members.length) {
      stack.pop();
      continue;
    }
    const [memberName, member] = frame.members[frame.next++];
    const path = frame.prefix ? `${frame.prefix}.${memberName}` : memberName;
    const type = isRecord(member) && typeof member.type === 'string' ? member.type : undefined;
    const nestedPath = type === 'nested' ? path : frame.nestedPath;
    if (isRecord(member) && isRecord(member.properties)) {
      stack.push({ members: Object.entries(member.properties), next: 0, prefix: path, nestedPath });
      continue;
    }
    const record: FieldRecord = { name: path };
    if (indexType !== undefined) record.indexType = indexType;
    if (type !== undefined) record.esType = type;
    if (nestedPath !== undefined) record.nestedPath = nestedPath;
    out.push(record);
  }
}

/**
 * Settings a mapping holds at its root, beside "properties". A typeless mapping without fields
 * ({"dynamic": "strict"} alone) has no "properties" member, and its settings must not be taken
 * for mapping types. Of the names beginning with "_" only these two were ever type names.
 */
const ROOT_MAPPING_PARAMETERS = new Set([
  'dynamic',
  'dynamic_templates',
  'date_detection',
  'numeric_detection',
  'dynamic_date_formats',
  'runtime',
  'derived',
  'subobjects',
  'enabled',
]);
const UNDERSCORED_TYPE_NAMES = new Set(['_doc', '_default_']);

/** A member of a mapping's root names a mapping type: an object under a name that no setting uses. */
function isMappingType(name: string, value: unknown): value is Record<string, unknown> {
  if (!isRecord(value) || ROOT_MAPPING_PARAMETERS.has(name)) return false;
  return !name.startsWith('_') || UNDERSCORED_TYPE_NAMES.has(name);
}

/** Field records of every index in the reply, in walk order, and the mapping type names offered. */
export function parseMappings(reply: unknown): ParsedMappings {
  const fields: FieldRecord[] = [];
  const typeNames: string[] = [];
  if (!isRecord(reply)) return { fields, indexTypes: [] };
  for (const indexValue of Object.values(reply)) {
    const mappings = isRecord(indexValue) ? indexValue.mappings : undefined;
    if (!isRecord(mappings)) continue;
    if (isRecord(mappings.properties)) {
      walkProperties(mappings, undefined, fields);
      continue;
    }
    for (const [typeName, typeMapping] of Object.entries(mappings)) {
      if (typeName === 'properties' || !isMappingType(typeName, typeMapping)) continue;
      if (!typeNames.includes(typeName)) typeNames.push(typeName);
      walkProperties(typeMapping, typeName, fields);
    }
  }
  // Two types are a default type plus the real one: only the second is offered.
  const indexTypes = typeNames.length === 2 ? [typeNames[1]] : typeNames;
  return { fields, indexTypes: [...indexTypes].sort(compareCodeUnits) };
}

/** An empty type text means "any type", as the blank entry of the row's type chooser. */
function typeMatches(record: FieldRecord, type: string | null | undefined): boolean {
  return !type || record.indexType === type;
}

/** Fields of the type (any when blank) whose lower-cased name contains the trimmed text. */
export function filterFields(fields: readonly FieldRecord[], type: string | null | undefined, text: string | null | undefined): FieldRecord[] {
  const needle = (text ?? '').trim().toLowerCase();
  return fields.filter((record) => typeMatches(record, type) && (!needle || record.name.toLowerCase().includes(needle)));
}

function findField(fields: readonly FieldRecord[], type: string | null | undefined, text: string | null | undefined): FieldRecord | undefined {
  const name = (text ?? '').trim();
  if (!name) return undefined;
  return fields.find((record) => record.name === name && typeMatches(record, type));
}

/** True for a blank text, else when a field of that exact name (and type, when given) exists. */
export function fieldExists(fields: readonly FieldRecord[], type: string | null | undefined, text: string | null | undefined): boolean {
  if (!(text ?? '').trim()) return true;
  return findField(fields, type, text) !== undefined;
}

export function nestedPathOf(fields: readonly FieldRecord[], type: string | null | undefined, text: string | null | undefined): string | undefined {
  return findField(fields, type, text)?.nestedPath;
}

export function esTypeOf(fields: readonly FieldRecord[], type: string | null | undefined, text: string | null | undefined): string | undefined {
  return findField(fields, type, text)?.esType;
}

export function isBooleanField(fields: readonly FieldRecord[], type: string | null | undefined, text: string | null | undefined): boolean {
  return esTypeOf(fields, type, text) === 'boolean';
}

/**
 * Sets each row's nested path from the field list. With no field list the rows keep theirs, so a
 * query restored from history keeps its nested paths until a mapping is known.
 */
export function resolveNestedPaths(rows: NestedPathRow[], fields: readonly FieldRecord[]): void {
  if (fields.length === 0) return;
  for (const row of rows) {
    const path = (row.field ?? '').trim() ? nestedPathOf(fields, row.type, row.field) : undefined;
    const next = path ?? '';
    if (row.nestedPath !== next) row.nestedPath = next;
  }
}

/** One record per name and mapping type, the first one met (an alias over many indexes repeats its fields). */
export function distinctFields(fields: readonly FieldRecord[], limit = Infinity): FieldRecord[] {
  const seen = new Set<string>();
  const result: FieldRecord[] = [];
  for (const record of fields) {
    if (result.length >= limit) break;
    const key = `${record.indexType ?? ''}\u0000${record.name}`;
    if (seen.has(key)) continue;
    seen.add(key);
    result.push(record);
  }
  return result;
}
