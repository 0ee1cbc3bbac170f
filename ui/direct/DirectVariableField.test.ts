import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import DirectVariableField from './DirectVariableField.vue';

const layerRuns = (wrapper: ReturnType<typeof mount>) =>
  Array.from(wrapper.find('.direct-var-field__layer').element.childNodes).map((n) => [n.textContent, n instanceof Element ? n.className : null]);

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

  it('shows text as text, an empty field as a zero-width space and a final line break twice', async () => {
    const wrapper = mount(DirectVariableField, { props: { modelValue: '', multiline: true } });
    expect(wrapper.find('.direct-var-field__layer').text()).toBe('\u200b');
    await wrapper.setProps({ modelValue: '<b>&amp;</b>\n' });
    const layer = wrapper.find('.direct-var-field__layer').element;
    expect(layer.textContent).toBe('<b>&amp;</b>\n\n');
    expect(layer.querySelector('b')).toBeNull();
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
