import { describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { useDismiss } from './useDismiss';

describe('useDismiss', () => {
  it('closes on a press outside and on Escape, only while open and only while its scope lives', async () => {
    const inside = document.createElement('div');
    document.body.append(inside);
    const open = ref(false);
    const scope = effectScope();
    const add = vi.spyOn(document, 'addEventListener');
    scope.run(() => useDismiss(open, { isInside: (t) => inside.contains(t), escape: true }));
    expect(add).not.toHaveBeenCalled();

    open.value = true;
    await nextTick();
    inside.click();
    expect(open.value).toBe(true);
    document.body.click();
    expect(open.value).toBe(false);

    open.value = true;
    await nextTick();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(open.value).toBe(false);

    open.value = true;
    await nextTick();
    scope.stop();
    document.body.click();
    expect(open.value).toBe(true);
    inside.remove();
  });
});
