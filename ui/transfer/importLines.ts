// Splits text that arrives in pieces into lines, keeping only the unfinished last line between
// pieces. A line beyond the limit is dropped while it is read (never held whole) and reported.

/** A line of the file: its number (from 1) and its text, or null when it was too long to keep. */
export interface FileLine {
  number: number;
  text: string | null;
}

export class LineSplitter {
  private pending = '';
  private dropping = false;
  private lineNumber = 0;

  constructor(private readonly maxLineLength: number) {}

  /** The lines finished by this piece. */
  push(piece: string): FileLine[] {
    const lines: FileLine[] = [];
    let from = 0;
    for (;;) {
      const newline = piece.indexOf('\n', from);
      if (newline < 0) break;
      this.finishLine(lines, piece.slice(from, newline));
      from = newline + 1;
    }
    this.keep(piece.slice(from));
    return lines;
  }

  /** The last line, when the text does not end with a line break. */
  end(): FileLine[] {
    const lines: FileLine[] = [];
    if (this.pending !== '' || this.dropping) this.finishLine(lines, '');
    return lines;
  }

  private keep(rest: string) {
    if (this.dropping) return;
    if (this.pending.length + rest.length > this.maxLineLength) {
      this.pending = '';
      this.dropping = true;
    } else this.pending += rest;
  }

  private finishLine(lines: FileLine[], tail: string) {
    this.keep(tail);
    this.lineNumber++;
    let text: string | null = null;
    if (!this.dropping) {
      text = this.pending.endsWith('\r') ? this.pending.slice(0, -1) : this.pending;
    }
    lines.push({ number: this.lineNumber, text });
    this.pending = '';
    this.dropping = false;
  }
}
