import { defineStore } from 'pinia';
import { ref } from 'vue';

export type DialogMode = 'confirm' | 'alert' | 'prompt';
type Answer = boolean | string | null;

/** The application's one modal dialog for questions, messages and one-line text input. */
export const useConfirmDialogStore = defineStore('confirmDialog', () => {
  const visible = ref(false);
  const mode = ref<DialogMode>('confirm');
  const title = ref('');
  const message = ref('');
  const inputValue = ref('');
  /** Counts openings, so the view focuses again also when an equal dialog replaces the open one. */
  const openings = ref(0);
  let pending: ((answer: Answer) => void) | null = null;

  function close(answer: Answer): void {
    const resolve = pending;
    pending = null;
    visible.value = false;
    resolve?.(answer);
  }

  function open(nextMode: DialogMode, nextMessage: string, nextTitle: string, initial: string): Promise<Answer> {
    // A dialog still open is answered negatively before the new one replaces it.
    if (pending) close(mode.value === 'prompt' ? null : false);
    mode.value = nextMode;
    message.value = nextMessage;
    title.value = nextTitle;
    inputValue.value = nextMode === 'prompt' ? initial : '';
    return new Promise<Answer>((resolve) => {
      pending = resolve;
      visible.value = true;
      openings.value++;
    });
  }

  async function ask(text: string, heading = ''): Promise<boolean> {
    return (await open('confirm', text, heading, '')) === true;
  }

  async function alert(text: string, heading = ''): Promise<void> {
    await open('alert', text, heading, '');
  }

  async function prompt(text: string, heading = '', initial = ''): Promise<string | null> {
    const answer = await open('prompt', text, heading, initial);
    return typeof answer === 'string' ? answer : null;
  }

  function confirm(): void {
    if (!visible.value) return;
    close(mode.value === 'prompt' ? inputValue.value : true);
  }

  function cancel(): void {
    if (!visible.value) return;
    close(mode.value === 'alert' ? true : mode.value === 'prompt' ? null : false);
  }

  return { visible, mode, title, message, inputValue, openings, ask, alert, prompt, confirm, cancel };
});
