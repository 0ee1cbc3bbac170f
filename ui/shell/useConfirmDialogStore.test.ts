import { beforeEach, describe, expect, it } from 'vitest';
import { setupStoreTest } from '../test/mountWithApp';
import { useConfirmDialogStore } from './useConfirmDialogStore';

describe('confirmDialog answers', () => {
  beforeEach(() => setupStoreTest());

  it.each([
    ['ask', 'confirm', true],
    ['ask', 'cancel', false],
    ['alert', 'confirm', undefined],
    ['alert', 'cancel', undefined],
    ['prompt', 'confirm', '  typed as is  '],
    ['prompt', 'cancel', null],
  ] as const)('%s closed by %s answers %j', async (open, close, expected) => {
    const dialog = useConfirmDialogStore();
    const answer = dialog[open]('Message', 'Title');
    expect(dialog.visible).toBe(true);
    if (open === 'prompt') dialog.inputValue = '  typed as is  ';
    dialog[close]();
    expect(dialog.visible).toBe(false);
    expect(await answer).toBe(expected);
  });

  it('alert answered by cancel resolves just like OK', async () => {
    const dialog = useConfirmDialogStore();
    let settled = false;
    const answer = dialog.alert('Saved').then(() => (settled = true));
    dialog.cancel();
    await answer;
    expect(settled).toBe(true);
  });

  it('fills mode, texts and the prompt field when opening', () => {
    const dialog = useConfirmDialogStore();
    void dialog.prompt('Name?', 'Save', 'report.csv');
    expect([dialog.mode, dialog.message, dialog.title, dialog.inputValue]).toEqual(['prompt', 'Name?', 'Save', 'report.csv']);
    void dialog.ask('Sure?');
    expect([dialog.mode, dialog.message, dialog.title, dialog.inputValue]).toEqual(['confirm', 'Sure?', '', '']);
  });

  it('settles a dialog still open before showing the next one', async () => {
    const dialog = useConfirmDialogStore();
    const first = dialog.prompt('Name?', '', 'x');
    const second = dialog.ask('Delete?');
    expect(await first).toBeNull();
    expect(dialog.visible).toBe(true);
    expect(dialog.mode).toBe('confirm');
    const third = dialog.alert('Done');
    expect(await second).toBe(false);
    dialog.confirm();
    await expect(third).resolves.toBeUndefined();
  });

  it('ignores confirm and cancel while closed', async () => {
    const dialog = useConfirmDialogStore();
    dialog.confirm();
    dialog.cancel();
    expect(dialog.visible).toBe(false);
    const answer = dialog.ask('Q');
    dialog.confirm();
    dialog.cancel();
    expect(await answer).toBe(true);
  });
});
