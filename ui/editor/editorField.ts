/** An editor field as a menu acting on its selection needs it. */
export interface EditorField {
  /** The editable element (input events, focus). */
  element: HTMLElement;
  text(): string;
  selection(): { start: number; end: number };
  /** Focuses the field with the caret here. */
  focusAt(position: number): void;
}
