import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { reactive } from 'vue';
import { mountWithApp } from '../test/mountWithApp';
import ClusterJsonModal from './ClusterJsonModal.vue';
import ClusterMetricSparkline from './ClusterMetricSparkline.vue';

afterEach(() => {
  vi.useRealTimers();
});

describe('ClusterMetricSparkline', () => {
  it.each([
    [true, [], 'Collecting data…', false],
    [false, [1, 2], 'Start monitoring to collect chart data', false],
    [true, [1, NaN, 3], '2 samples', true],
  ])('active %s with points %j shows %j', (active, points, text, canvas) => {
    const { wrapper } = mountWithApp(ClusterMetricSparkline, {
      props: { metricName: 'os.mem.used_percent', value: 41.26, points, active },
    });
    expect(wrapper.find('.cluster-sparkline__value').text()).toBe('41.3%');
    expect(wrapper.text()).toContain(text);
    expect(wrapper.find('canvas').exists()).toBe(canvas);
  });

  it('redraws when a point is added inside the same array', async () => {
    const points = reactive([1, 2]);
    const fillText = vi.fn();
    const context = new Proxy({}, { get: (_t, name) => (name === 'fillText' ? fillText : name === 'createLinearGradient' ? () => ({ addColorStop() {} }) : () => {}), set: () => true });
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(context as never);
    mountWithApp(ClusterMetricSparkline, { props: { metricName: 'count', value: 2, points, active: true } });
    await flushPromises();
    const drawn = fillText.mock.calls.length;
    expect(drawn).toBeGreaterThan(0);
    points.push(3);
    await flushPromises();
    expect(fillText.mock.calls.length).toBe(drawn * 2);
    vi.restoreAllMocks();
  });
});

describe('ClusterJsonModal', () => {
  it('copies the data as indented JSON and reads "Copied" for two seconds; a refused copy changes nothing', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { wrapper } = mountWithApp(ClusterJsonModal, { props: { title: 't', data: { a: [1] } } });
    const copy = wrapper.find('.cluster-json-modal__copy');
    await copy.trigger('click');
    await flushPromises();
    expect(writeText).toHaveBeenCalledWith('{\n  "a": [\n    1\n  ]\n}');
    expect(copy.text()).toBe('Copied');
    await vi.advanceTimersByTimeAsync(2000);
    expect(copy.text()).toBe('Copy');
    writeText.mockRejectedValueOnce(new Error('denied'));
    await copy.trigger('click');
    await flushPromises();
    expect(copy.text()).toBe('Copy');
  });

  it('closes on the close button, Escape and a backdrop click, but not on a click inside the panel', async () => {
    const { wrapper } = mountWithApp(ClusterJsonModal, { props: { title: 't', data: 1 }, attach: true });
    await wrapper.find('.cluster-json-modal__body').trigger('click');
    expect(wrapper.emitted('close')).toBeUndefined();
    await wrapper.find('.cluster-json-modal__close').trigger('click');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await wrapper.find('.cluster-json-modal').trigger('click');
    expect(wrapper.emitted('close')).toHaveLength(3);
    expect(wrapper.find('[role="dialog"]').attributes('aria-modal')).toBe('true');
    wrapper.unmount();
  });
});
