// Which rows of a long list are drawn: those in or near the scrolled view. The rest are stood in
// for by empty space of the same height, so the scroll bar and positions stay as if all were drawn.

/** Lists up to this many rows are drawn whole. */
export const WINDOW_MIN_ROWS = 200;

export interface RowWindowInput {
  /** Rows in the list. */
  count: number;
  /** Height of one row in pixels (all rows are one line high). */
  rowHeight: number;
  /** How far the first row is scrolled above the view's top edge (negative while below it). */
  offset: number;
  /** Height of the view. */
  viewHeight: number;
  /** Rows drawn beyond each edge of the view. */
  overscan: number;
}

export interface RowWindow {
  start: number;
  /** One past the last drawn row. */
  end: number;
  /** Space standing in for the rows before `start` and after `end`. */
  before: number;
  after: number;
}

/** The rows to draw; all of them for a short list or while the row height is unknown. */
export function rowWindow({ count, rowHeight, offset, viewHeight, overscan }: RowWindowInput): RowWindow {
  const rows = Math.max(0, Math.floor(count));
  if (rows <= WINDOW_MIN_ROWS || !(rowHeight > 0) || !Number.isFinite(offset) || !Number.isFinite(viewHeight)) {
    return { start: 0, end: rows, before: 0, after: 0 };
  }
  const shown = Math.ceil(Math.max(0, viewHeight) / rowHeight) + 1;
  const first = Math.min(Math.floor(Math.max(0, offset) / rowHeight), Math.max(0, rows - shown));
  const start = Math.min(rows, Math.max(0, first - overscan));
  const end = Math.min(rows, Math.max(start, first + shown + overscan));
  return { start, end, before: start * rowHeight, after: (rows - end) * rowHeight };
}

/**
 * The longest text of each column (the widest in the table's fixed-width font). Drawn in a row of
 * no height, they keep the column widths steady while other rows come and go.
 */
export function widestTexts<Row>(rows: readonly Row[], columns: number, cellOf: (row: Row, column: number) => string): string[] {
  const widest = new Array<string>(columns).fill('');
  for (const row of rows) {
    for (let c = 0; c < columns; c++) {
      const text = cellOf(row, c) ?? '';
      if (text.length > widest[c].length) widest[c] = text;
    }
  }
  return widest;
}
