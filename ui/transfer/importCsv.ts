// A CSV reader fed with text in pieces (RFC 4180: comma-separated, fields in double quotes may
// hold commas, quotes written twice and line breaks). Records end at LF or CRLF.

export interface CsvRecord {
  /** The file line the record starts on (from 1). */
  line: number;
  fields: string[];
}

/** A record whose text grows beyond the limit: the rest of the file cannot be read reliably. */
export class CsvRecordTooLongError extends Error {
  constructor(readonly line: number) {
    super(`CSV record at line ${line} is too long`);
    this.name = 'CsvRecordTooLongError';
  }
}

/** The file ends inside a quoted field. */
export class CsvUnclosedQuoteError extends Error {
  constructor(readonly line: number) {
    super(`CSV quote opened at line ${line} is not closed`);
    this.name = 'CsvUnclosedQuoteError';
  }
}

type State = 'fieldStart' | 'unquoted' | 'quoted' | 'quoteInQuoted';

const QUOTE = 34;
const COMMA = 44;
const LF = 10;
const CR = 13;

export class CsvReader {
  private state: State = 'fieldStart';
  private field = '';
  private fields: string[] = [];
  private recordSize = 0;
  private line = 1;
  private recordLine = 1;
  /** A CR read at the end of a field, waiting to see whether an LF follows. */
  private carriage = false;

  constructor(private readonly maxRecordLength: number) {}

  /** The records finished by this piece. */
  push(piece: string): CsvRecord[] {
    const records: CsvRecord[] = [];
    let i = 0;
    const length = piece.length;
    while (i < length) {
      const code = piece.charCodeAt(i);
      if (this.carriage) {
        this.carriage = false;
        if (code === LF) {
          this.line++;
          this.endRecord(records);
          i++;
          continue;
        }
        // A lone CR is text.
        this.field += '\r';
      }
      if (this.state === 'quoted') {
        // Copy the run up to the next quote at once.
        const quote = piece.indexOf('"', i);
        const stop = quote < 0 ? length : quote;
        const run = piece.slice(i, stop);
        this.add(run);
        this.line += countNewlines(run);
        i = stop;
        if (quote >= 0) {
          this.state = 'quoteInQuoted';
          i++;
        }
        continue;
      }
      if (this.state === 'quoteInQuoted') {
        if (code === QUOTE) {
          this.add('"');
          this.state = 'quoted';
          i++;
          continue;
        }
        // The closing quote: what follows is read as after an unquoted field's text.
        this.state = 'unquoted';
      }
      if (code === COMMA) {
        this.fields.push(this.field);
        this.field = '';
        this.state = 'fieldStart';
      } else if (code === LF) {
        this.line++;
        this.endRecord(records);
      } else if (code === CR) {
        this.carriage = true;
      } else if (code === QUOTE && this.state === 'fieldStart') {
        this.state = 'quoted';
      } else {
        // Text of an unquoted field (a stray quote inside one is kept as text).
        const next = nextSpecial(piece, i + 1);
        this.add(piece.slice(i, next));
        this.state = 'unquoted';
        i = next;
        continue;
      }
      i++;
    }
    return records;
  }

  /** The last record, when the text does not end with a line break. */
  end(): CsvRecord[] {
    if (this.state === 'quoted') throw new CsvUnclosedQuoteError(this.recordLine);
    const records: CsvRecord[] = [];
    if (this.carriage) {
      this.carriage = false;
      this.endRecord(records);
    } else if (this.field !== '' || this.fields.length > 0 || this.state !== 'fieldStart') this.endRecord(records);
    return records;
  }

  private add(text: string) {
    this.recordSize += text.length;
    if (this.recordSize > this.maxRecordLength) throw new CsvRecordTooLongError(this.recordLine);
    this.field += text;
  }

  private endRecord(records: CsvRecord[]) {
    this.fields.push(this.field);
    records.push({ line: this.recordLine, fields: this.fields });
    this.fields = [];
    this.field = '';
    this.state = 'fieldStart';
    this.recordSize = 0;
    this.recordLine = this.line;
  }
}

function countNewlines(text: string): number {
  let count = 0;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) count++;
  return count;
}

/** The index of the next comma, quote, CR or LF from `from`, or the end. */
function nextSpecial(text: string, from: number): number {
  for (let i = from; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === COMMA || code === LF || code === CR || code === QUOTE) return i;
  }
  return text.length;
}
