import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import JsonTreeViewer from './JsonTreeViewer.vue';

describe('JsonTreeViewer folding', () => {
  it('folds by switching a class on the shown item, without rendering the tree again', async () => {
    const wrapper = mount(JsonTreeViewer, { props: { data: { a: { b: [1, 2] }, c: 3 } } });
    const list = wrapper.element.querySelector('ul.json-tree')!;
    const toggle = wrapper.find('.json-toggle');
    const item = toggle.element.parentElement!;
    await toggle.trigger('click');
    await wrapper.vm.$nextTick();
    expect(item.classList.contains('is-collapsed')).toBe(true);
    expect(wrapper.element.querySelector('ul.json-tree')).toBe(list);
    expect(wrapper.find('.json-toggle').element.parentElement).toBe(item);

    // A new input renders from scratch, so everything is open again.
    await wrapper.setProps({ data: { a: { b: [1, 2] }, c: 4 } });
    expect(wrapper.element.querySelector('ul.json-tree')).not.toBe(list);
    expect(wrapper.find('.is-collapsed').exists()).toBe(false);
  });

  it('unfolds everything for a new input whose content is the same as before', async () => {
    const data = () => ({ a: { b: [1, 2] } });
    const wrapper = mount(JsonTreeViewer, { props: { data: data() } });
    await wrapper.find('.json-toggle').trigger('click');
    expect(wrapper.find('.is-collapsed').exists()).toBe(true);
    await wrapper.setProps({ data: data() });
    expect(wrapper.find('.is-collapsed').exists()).toBe(false);
  });
});
