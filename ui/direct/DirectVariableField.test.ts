import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import DirectVariableField from './DirectVariableField.vue';

const blocks = (wrapper: ReturnType<typeof mount>) => Array.from(wrapper.find('.direct-var-field__layer').element.children) as HTMLElement[];
const layerRuns = (wrapper: ReturnType<typeof mount>) =>
  blocks(wrapper)
    .filter((b) => !b.hidden)
    .flatMap((b) => Array.from(b.childNodes))
    .map((n) => [n.textContent, n instanceof Element ? n.className : null]);
/** The layer's text as shown: its blocks and, when shown, the extra last line. */
const shownText = (wrapper: ReturnType<typeof mount>) => blocks(wrapper).map((b) => (b.hidden ? '' : b.textContent)).join('');

describe('DirectVariableField', () => {
  it('colours tokens by whether their variable is known, following the list', async () => {
    const wrapper = mount(DirectVariableField, { props: { modelValue: '<idx>/<a b>/<x>', knownVariables: ['idx'] } });
    expect(layerRuns(wrapper)).toEqual([
      ['<idx>', 'vaq-direct-var vaq-direct-var--known'],
      ['/<a b>/', null],
      ['<x>', 'vaq-direct-var vaq-direct-var--unknown'],
    ]);
    await wrapper.setProps({ knownVariables: [] });
    expect(wrapper.find('.vaq-direct-var--known').exists()).toBe(false);
    expect(wrapper.findAll('.vaq-direct-var--unknown')).toHaveLength(2);
  });

  it('shows text as text, an empty field as a zero-width space and an extra line after a final line break', async () => {
    const wrapper = mount(DirectVariableField, { props: { modelValue: '', multiline: true } });
    expect(shownText(wrapper)).toBe('\u200b');
    await wrapper.setProps({ modelValue: '<b>&amp;</b>\n' });
    expect(shownText(wrapper)).toBe('<b>&amp;</b>\n\u200b');
    expect(wrapper.find('.direct-var-field__layer b').exists()).toBe(false);
    await wrapper.setProps({ modelValue: 'a' });
    expect(shownText(wrapper)).toBe('a');
  });

  it('marks the bracket pair at the caret after input and clicks, outside strings only', async () => {
    const text = '{"a":"}","b":[1]}';
    const wrapper = mount(DirectVariableField, { props: { modelValue: text, multiline: true, matchBrackets: true }, attachTo: document.body });
    const area = wrapper.find('textarea');
    const at = async (caret: number) => {
      (area.element as HTMLTextAreaElement).setSelectionRange(caret, caret);
      await area.trigger('click');
    };
    await at(0);
    expect(wrapper.findAll('.vaq-bracket-match').map((e) => e.text())).toEqual(['{', '}']);
    expect(layerRuns(wrapper).at(-1)).toEqual(['}', 'vaq-bracket-match']);
    await at(text.indexOf('[') + 1);
    expect(wrapper.findAll('.vaq-bracket-match').map((e) => e.text())).toEqual(['[', ']']);
    await at(text.length);
    expect(wrapper.find('.vaq-bracket-match').exists()).toBe(false);
    await area.setValue('[]');
    expect(wrapper.emitted('update:modelValue')?.at(-1)).toEqual(['[]']);
    wrapper.unmount();
  });

  it('leaves brackets alone unless asked to match them', async () => {
    const wrapper = mount(DirectVariableField, { props: { modelValue: '{}', multiline: true }, attachTo: document.body });
    await wrapper.find('textarea').trigger('click');
    expect(wrapper.find('.vaq-bracket-match').exists()).toBe(false);
    wrapper.unmount();
  });
});
