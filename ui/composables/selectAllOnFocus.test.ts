import { afterEach, describe, expect, it } from 'vitest';
import { selectAllOnFocus } from './selectAllOnFocus';

// What the web view does when its window loses the focus and gets it back while a field has it
// (recorded in the real app): the field's blur, then the window's; then the window's focus and
// the field's focus, twice. The document's active element stays the field throughout.
function leaveWindow(field: HTMLElement) {
  field.dispatchEvent(new FocusEvent('blur'));
  window.dispatchEvent(new FocusEvent('blur'));
}
function returnToWindow(field: HTMLElement) {
  for (let i = 0; i < 2; i++) {
    window.dispatchEvent(new FocusEvent('focus'));
    field.dispatchEvent(new FocusEvent('focus'));
  }
}

function field(value: string): HTMLInputElement {
  const input = document.createElement('input');
  input.value = value;
  input.addEventListener('focus', selectAllOnFocus);
  document.body.append(input);
  return input;
}

const selected = (input: HTMLInputElement) => [input.selectionStart, input.selectionEnd];

afterEach(() => {
  document.body.replaceChildren();
});

describe('selectAllOnFocus', () => {
  it('selects the whole text when the field is entered', () => {
    const input = field('products');
    input.focus();
    expect(selected(input)).toEqual([0, 8]);
  });

  it('leaves the caret where it was when the window comes back to the field, so typing goes on', () => {
    const input = field('');
    input.focus();
    input.value = 'zt-dir';
    input.setSelectionRange(6, 6);
    leaveWindow(input);
    returnToWindow(input);
    expect(selected(input)).toEqual([6, 6]);
  });

  it.each([
    {
      case: 'another field was entered after the return',
      between: (a: HTMLInputElement, b: HTMLInputElement) => {
        a.blur();
        b.focus();
        b.blur();
      },
    },
    { case: 'the field was left within the page', between: (a: HTMLInputElement) => a.blur() },
  ])('selects again on entering the field once $case', ({ between }) => {
    const a = field('first');
    const b = field('second');
    a.focus();
    leaveWindow(a);
    returnToWindow(a);
    between(a, b);
    a.setSelectionRange(5, 5);
    a.focus();
    expect(selected(a)).toEqual([0, 5]);
  });

  it('selects the field that is entered on the way back when it is not the one left', () => {
    const a = field('first');
    const b = field('second');
    a.focus();
    leaveWindow(a);
    returnToWindow(a);
    a.blur();
    b.setSelectionRange(0, 0);
    b.focus();
    expect(selected(b)).toEqual([0, 6]);
  });
});

describe('selectAllOnFocus entered by a press', () => {
  // The engine focuses on the press and puts the caret at the release point after the release.
  function pressInto(input: HTMLInputElement, caretAtRelease: number | null) {
    input.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    input.focus();
    if (caretAtRelease !== null) input.setSelectionRange(caretAtRelease, caretAtRelease);
    input.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
  }

  it('selects the whole text again once the release has put the caret down, so typing replaces it', async () => {
    const input = field('products');
    pressInto(input, 3);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(selected(input)).toEqual([0, 8]);
  });

  it('keeps a part of the text that the press dragged over', async () => {
    const input = field('products');
    input.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    input.focus();
    input.setSelectionRange(2, 5);
    input.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(selected(input)).toEqual([2, 5]);
  });
});
