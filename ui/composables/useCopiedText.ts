import { useTransientValue } from './useTransientValue';

/** Copies a text to the clipboard; `copied` reads true for two seconds after a copy that worked. */
export function useCopiedText() {
  const { value: copied, show } = useTransientValue(false, 2000);

  async function copy(text: string): Promise<boolean> {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return false;
    }
    show(true);
    return true;
  }

  return { copied, copy };
}
