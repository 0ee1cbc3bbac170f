// The documents of a file as it is read: lines or CSV records turned into bulk documents.
import { CsvReader } from './importCsv';
import { csvColumns, documentOfCsvRecord, documentOfNdjsonLine, type CsvColumns, type LineOutcome } from './importDocuments';
import { LineSplitter } from './importLines';
import type { TextPiece } from './importFileText';

export type ImportFormat = 'ndjson' | 'csv';

/** The longest line or record kept (characters); a longer one is skipped or stops a CSV file. */
export const MAX_RECORD_LENGTH = 50 * 1024 * 1024;
/** Text is parsed in slices of this many characters, so no slice keeps the page busy for long. */
export const SLICE_LENGTH = 64 * 1024;

/** The CSV header repeats a field name. */
export class CsvHeaderError extends Error {
  constructor() {
    super('The CSV header names a field twice');
    this.name = 'CsvHeaderError';
  }
}

export interface ParsedSlice {
  outcomes: LineOutcome[];
  /** Bytes of the file read up to the end of this slice's piece. */
  bytesRead: number;
}

/** The format a file name suggests: CSV for `.csv`, NDJSON otherwise. */
export function formatOfFileName(name: string): ImportFormat {
  return /\.csv$/i.test(name.trim()) ? 'csv' : 'ndjson';
}

interface Parser {
  push(text: string): LineOutcome[];
  end(): LineOutcome[];
}

function ndjsonParser(maxLength: number): Parser {
  const splitter = new LineSplitter(maxLength);
  return {
    push: (text) => splitter.push(text).map((line) => documentOfNdjsonLine(line.number, line.text)),
    end: () => splitter.end().map((line) => documentOfNdjsonLine(line.number, line.text)),
  };
}

function csvParser(maxLength: number): Parser {
  const reader = new CsvReader(maxLength);
  let columns: CsvColumns | null = null;
  const outcomes = (records: ReturnType<CsvReader['push']>): LineOutcome[] => {
    const list: LineOutcome[] = [];
    for (const record of records) {
      if (columns === null) {
        columns = csvColumns(record.fields);
        if (columns === null) throw new CsvHeaderError();
      } else list.push(documentOfCsvRecord(columns, record.line, record.fields));
    }
    return list;
  };
  return { push: (text) => outcomes(reader.push(text)), end: () => outcomes(reader.end()) };
}

/** Parses the pieces of a file into documents, slice by slice. */
export async function* parsedSlices(pieces: AsyncIterable<TextPiece>, format: ImportFormat, maxLength = MAX_RECORD_LENGTH): AsyncGenerator<ParsedSlice> {
  const parser = format === 'csv' ? csvParser(maxLength) : ndjsonParser(maxLength);
  let bytesRead = 0;
  for await (const piece of pieces) {
    bytesRead = piece.bytesRead;
    for (let from = 0; from < piece.text.length; from += SLICE_LENGTH) {
      yield { outcomes: parser.push(piece.text.slice(from, from + SLICE_LENGTH)), bytesRead };
    }
  }
  yield { outcomes: parser.end(), bytesRead };
}
