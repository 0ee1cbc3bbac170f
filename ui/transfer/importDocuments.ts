// Turns the file's lines and records into bulk documents: the action line built here, the
// source passed on as the file wrote it (NDJSON) or written from the record's texts (CSV).
import { memberKey, objectMembers, type JsonMember } from './importJsonScan';

export interface ImportDocument {
  /** The file line the document starts on. */
  line: number;
  /** The document's id from the file, as JSON text; undefined lets the cluster choose one. */
  idJson?: string;
  /** The bulk action line, without its line break. */
  action: string;
  /** The source as JSON text, without line breaks. */
  source: string;
}

export type DocumentProblem =
  | 'notJsonObject'
  | 'hitWithoutSource'
  | 'badId'
  | 'repeatedMeta'
  | 'lineTooLong'
  | 'csvFieldCount';

export interface SkippedLine {
  line: number;
  problem: DocumentProblem;
}

export type LineOutcome = { document: ImportDocument } | { skipped: SkippedLine } | null;

/** Members of a hit that say the line is a whole hit, not a bare source. */
const HIT_KEYS = new Set(['_source', '_id', '_index']);

function actionLine(idJson: string | undefined, routingJson: string | undefined): string {
  const parts: string[] = [];
  if (idJson !== undefined) parts.push(`"_id":${idJson}`);
  if (routingJson !== undefined) parts.push(`"routing":${routingJson}`);
  return `{"index":{${parts.join(',')}}}`;
}

function documentOf(line: number, source: string, idJson?: string, routingJson?: string): LineOutcome {
  return { document: { line, idJson, action: actionLine(idJson, routingJson), source } };
}

function skip(line: number, problem: DocumentProblem): LineOutcome {
  return { skipped: { line, problem } };
}

/** A string member's raw text when it is a non-empty string; null when it is anything else. */
function nonEmptyString(text: string, member: JsonMember | undefined): string | null {
  if (!member || member.opener !== '"' || member.end - member.start <= 2) return null;
  return text.slice(member.start, member.end);
}

/**
 * One NDJSON line: a whole hit (`_source` with `_id`, `_index`, `_routing`…) gives its source and
 * keeps its id; any other object is a bare source. Blank lines give nothing.
 */
export function documentOfNdjsonLine(lineNumber: number, text: string | null): LineOutcome {
  if (text === null) return skip(lineNumber, 'lineTooLong');
  if (text.trim() === '') return null;
  const members = objectMembers(text);
  if (members === null) return skip(lineNumber, 'notJsonObject');
  const byKey = new Map<string, JsonMember>();
  let isHit = false;
  for (const member of members) {
    const key = memberKey(member);
    if (!HIT_KEYS.has(key) && key !== '_routing') continue;
    isHit ||= HIT_KEYS.has(key);
    if (byKey.has(key)) return skip(lineNumber, 'repeatedMeta');
    byKey.set(key, member);
  }
  if (!isHit) return documentOf(lineNumber, text.trim());
  const source = byKey.get('_source');
  if (!source || source.opener !== '{') return skip(lineNumber, 'hitWithoutSource');
  const idMember = byKey.get('_id');
  const idJson = nonEmptyString(text, idMember);
  if (idMember && idJson === null) return skip(lineNumber, 'badId');
  const routingJson = nonEmptyString(text, byKey.get('_routing')) ?? undefined;
  return documentOf(lineNumber, text.slice(source.start, source.end), idJson ?? undefined, routingJson);
}

/** The header's field names; a column named `_id` gives the documents' ids. */
export interface CsvColumns {
  names: string[];
  idColumn: number;
}

/** The columns of a header line; null when a name repeats (a document cannot hold a key twice). */
export function csvColumns(header: readonly string[]): CsvColumns | null {
  const named = header.filter((name) => name !== '');
  if (new Set(named).size !== named.length) return null;
  return { names: [...header], idColumn: header.indexOf('_id') };
}

function isBlankRecord(fields: readonly string[]): boolean {
  return fields.length === 1 && fields[0] === '';
}

/**
 * One CSV record under the header: every field as a text (the cluster's mapping decides its
 * type), empty fields left out. A record with more or fewer fields than the header is skipped.
 */
export function documentOfCsvRecord(columns: CsvColumns, line: number, fields: readonly string[]): LineOutcome {
  if (isBlankRecord(fields)) return null;
  if (fields.length !== columns.names.length) return skip(line, 'csvFieldCount');
  const parts: string[] = [];
  let idJson: string | undefined;
  for (let i = 0; i < fields.length; i++) {
    const value = fields[i];
    if (i === columns.idColumn) {
      if (value !== '') idJson = JSON.stringify(value);
      continue;
    }
    if (value === '' || columns.names[i] === '') continue;
    parts.push(`${JSON.stringify(columns.names[i])}:${JSON.stringify(value)}`);
  }
  return documentOf(line, `{${parts.join(',')}}`, idJson);
}
