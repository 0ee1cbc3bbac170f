import { afterEach, describe, expect, it } from 'vitest';
import type { VueWrapper } from '@vue/test-utils';
import { mountWithApp } from '../test/mountWithApp';
import IconRemoveButton from './IconRemoveButton.vue';
import InputWithClear from './InputWithClear.vue';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('InputWithClear', () => {
  const mountInput = (props: Record<string, unknown>) =>
    mountWithApp(InputWithClear, {
      props: { id: 'q', placeholder: 'Find', class: 'outer', style: 'width: 10px', ...props },
      attach: true,
    }).wrapper as VueWrapper;

  it('gives plain attributes to the input and class and style to the outer box', () => {
    const w = mountInput({ modelValue: 'x', inputClass: 'inner' });
    expect(w.classes()).toContain('outer');
    expect(w.attributes('style')).toContain('width');
    const input = w.find('input');
    expect([input.attributes('id'), input.attributes('placeholder'), input.classes('inner')]).toEqual(['q', 'Find', true]);
    expect(input.classes('outer')).toBe(false);
  });

  it.each([
    ['text present', 'abc', true, true],
    ['only blanks', '   ', true, false],
    ['clearing turned off', 'abc', false, false],
  ])('clear button with %s', (_n, modelValue, showClear, visible) => {
    expect(mountInput({ modelValue, showClear }).find('.input-with-clear__clear').exists()).toBe(visible);
  });

  it('emits the edited text then input, and on clear an empty text then clear, keeping the focus', async () => {
    const w = mountInput({ modelValue: 'abc' });
    const input = w.find('input');
    await input.setValue('abcd');
    expect(w.emitted('update:modelValue')).toEqual([['abcd']]);
    expect(w.emitted('input')).toHaveLength(1);
    (input.element as HTMLInputElement).focus();
    const clear = w.find('.input-with-clear__clear');
    expect([clear.attributes('tabindex'), clear.attributes('aria-label')]).toEqual(['-1', 'Clear field']);
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    clear.element.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    await clear.trigger('click');
    expect(w.emitted('update:modelValue')!.at(-1)).toEqual(['']);
    expect(w.emitted('clear')).toHaveLength(1);
  });
});

describe('IconRemoveButton', () => {
  it.each([
    [undefined, 'Remove filter'],
    ['Remove parameter', 'Remove parameter'],
  ])('title %s', async (title, label) => {
    const w = mountWithApp(IconRemoveButton, { props: title ? { title } : {} }).wrapper as VueWrapper;
    expect([w.attributes('title'), w.attributes('aria-label')]).toEqual([label, label]);
    await w.trigger('click');
    expect(w.emitted('click')).toHaveLength(1);
  });
});
