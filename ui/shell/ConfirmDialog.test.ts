import { afterEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { mountWithApp } from '../test/mountWithApp';
import ConfirmDialog from './ConfirmDialog.vue';
import { useConfirmDialogStore } from './useConfirmDialogStore';

function mountDialog() {
  const { wrapper } = mountWithApp(ConfirmDialog, { attach: true });
  return { wrapper, dialog: useConfirmDialogStore() };
}

function press(key: string, target: EventTarget = window) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

let unmount: (() => void) | undefined;
afterEach(() => {
  unmount?.();
  unmount = undefined;
});

describe('ConfirmDialog', () => {
  it('shows title, message with line breaks kept, and only OK for an alert', async () => {
    const { wrapper, dialog } = mountDialog();
    unmount = () => wrapper.unmount();
    void dialog.alert('line one\nline two', 'Heads up');
    await nextTick();
    expect(wrapper.find('.confirm-dialog__title').text()).toBe('Heads up');
    expect(wrapper.find('.confirm-dialog__message').element.textContent).toBe('line one\nline two');
    expect(wrapper.findAll('button').map((b) => b.text())).toEqual(['OK']);
    void dialog.ask('Sure?');
    await nextTick();
    expect(wrapper.find('.confirm-dialog__title').exists()).toBe(false);
    expect(wrapper.findAll('button').map((b) => b.text())).toEqual(['OK', 'Cancel']);
  });

  it('focuses and selects the prompt text again when the same prompt replaces the open one', async () => {
    const { wrapper, dialog } = mountDialog();
    unmount = () => wrapper.unmount();
    void dialog.prompt('File name:', 'Save file', 'export.csv');
    await nextTick();
    await nextTick();
    const field = wrapper.find('input').element as HTMLInputElement;
    field.blur();
    field.setSelectionRange(0, 0);
    void dialog.prompt('File name:', 'Save file', 'export.csv');
    await nextTick();
    await nextTick();
    const again = wrapper.find('input').element as HTMLInputElement;
    expect(document.activeElement).toBe(again);
    expect([again.selectionStart, again.selectionEnd]).toEqual([0, 'export.csv'.length]);
  });

  it('focuses and selects the prompt text, and focuses OK otherwise', async () => {
    const { wrapper, dialog } = mountDialog();
    unmount = () => wrapper.unmount();
    void dialog.prompt('Name?', '', 'report.csv');
    await nextTick();
    await nextTick();
    const input = wrapper.find('input').element as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 'report.csv'.length]);
    void dialog.ask('Sure?');
    await nextTick();
    await nextTick();
    expect(document.activeElement).toBe(wrapper.find('.confirm-dialog__ok').element);
  });

  it.each([
    ['Escape', null],
    ['Enter', ' typed  '],
  ])('%s in a prompt answers %j, ahead of other handlers', async (key, expected) => {
    const { wrapper, dialog } = mountDialog();
    unmount = () => wrapper.unmount();
    const other = vi.fn();
    window.addEventListener('keydown', other);
    const answer = dialog.prompt('Name?');
    await nextTick();
    await wrapper.find('input').setValue(' typed  ');
    const event = press(key, wrapper.find('input').element);
    expect(await answer).toBe(expected);
    expect(event.defaultPrevented).toBe(true);
    expect(other).not.toHaveBeenCalled();
    window.removeEventListener('keydown', other);
    await nextTick();
    // Closed: the window listener is gone and keys reach the page again.
    expect(press(key).defaultPrevented).toBe(false);
  });

  it.each([
    ['alert', true],
    ['ask', false],
  ] as const)('a press on the backdrop cancels (%s)', async (mode, expected) => {
    const { wrapper, dialog } = mountDialog();
    unmount = () => wrapper.unmount();
    const answer = mode === 'alert' ? dialog.alert('x').then(() => true) : dialog.ask('x');
    await nextTick();
    await wrapper.find('.confirm-dialog__panel').trigger('mousedown');
    expect(dialog.visible).toBe(true);
    await wrapper.find('.confirm-dialog').trigger('mousedown');
    expect(await answer).toBe(expected);
  });
});
