// The layout check measures one window width per test file (layout-overflow.test.ts at 1280 px,
// layout-overflow-narrow.test.ts at 700 px): both widths in one file took longer than the
// per-file time limit, and as two files they run side by side.
let widths: readonly number[] = [1280];

export function layoutWidths(): readonly number[] {
  return widths;
}

/** Called by a test file before it loads the layout check, to measure at other widths. */
export function measureLayoutAt(next: readonly number[]): void {
  widths = next;
}
