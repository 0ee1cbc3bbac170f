import { describe, expect, it, vi } from 'vitest';
import { afterPointerRelease, watchPointerPresses } from './afterPointerRelease';

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('afterPointerRelease', () => {
  watchPointerPresses();

  it('runs at once while no button is held', () => {
    const callback = vi.fn();
    afterPointerRelease(callback);
    expect(callback).toHaveBeenCalledOnce();
  });

  it.each(['mouseup', 'dragend'])('waits while a button is held until the %s and the click after it', async (release) => {
    const order: string[] = [];
    const button = document.body.appendChild(document.createElement('button'));
    button.addEventListener('click', () => order.push('click'));
    button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    afterPointerRelease(() => order.push('callback'));
    await flush();
    expect(order).toEqual([]);
    button.dispatchEvent(new MouseEvent(release, { bubbles: true }));
    button.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(order).toEqual(['click']);
    await flush();
    expect(order).toEqual(['click', 'callback']);
    afterPointerRelease(() => order.push('later'));
    expect(order).toEqual(['click', 'callback', 'later']);
    button.remove();
  });

  it('does not wait past the window losing the focus', async () => {
    const callback = vi.fn();
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    afterPointerRelease(callback);
    window.dispatchEvent(new Event('blur'));
    await flush();
    expect(callback).toHaveBeenCalledOnce();
  });
});
