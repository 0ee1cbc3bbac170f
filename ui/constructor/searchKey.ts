/** Enter in a field of the form runs the search; not while an input method is still composing text. */
export function isSearchKey(event: KeyboardEvent): boolean {
  return event.key === 'Enter' && !event.isComposing;
}
