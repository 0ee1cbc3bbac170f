import { describe, expect, it } from 'vitest';
import { defineComponent, h } from 'vue';
import { useMessages } from '../i18n/useMessages';
import { mountWithApp } from './mountWithApp';
import { usePlatformStore } from '../platform/usePlatformStore';
import { createMemoryPlatformContext } from '../platform/memoryPlatform';

describe('mountWithApp', () => {
  it('gives the component the registered platform, a store container and the catalog', () => {
    const Probe = defineComponent({
      props: { label: { type: String, required: true } },
      setup(props) {
        const store = usePlatformStore();
        const { t } = useMessages();
        return () => h('p', `${props.label} ${store.platformId} ${store.appVersion} ${typeof t}`);
      },
    });
    const platform = createMemoryPlatformContext({ platform: { appVersion: '9.9.9' } });
    const { wrapper } = mountWithApp(Probe, { platform, props: { label: 'x' } });
    expect(wrapper.text()).toBe('x native 9.9.9 function');
  });
});
