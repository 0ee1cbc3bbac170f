import { afterEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { i18n } from '../i18n/i18n';
import { createMemoryPlatformContext } from '../platform/memoryPlatform';
import { mountWithApp } from '../test/mountWithApp';
import AppFooter from './AppFooter.vue';
import SettingsMenu from './SettingsMenu.vue';
import SettingsPanelBody from './SettingsPanelBody.vue';

vi.mock('../platform/website', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../platform/website')>()),
  websiteBaseUrl: () => 'https://www.example.test',
}));

afterEach(() => {
  document.body.innerHTML = '';
  i18n.global.locale.value = 'en';
});

function rect(right: number, bottom: number, width = 28, height = 28): DOMRect {
  return { left: right - width, right, top: bottom - height, bottom, width, height, x: right - width, y: bottom - height, toJSON() {} };
}

describe('SettingsMenu', () => {
  it('opens by its button, stays 8 px inside the right window edge and closes only from outside', async () => {
    const happy = window as unknown as { happyDOM: { setViewport(s: { width: number; height: number }): void } };
    happy.happyDOM.setViewport({ width: 800, height: 600 });
    const { wrapper } = mountWithApp(SettingsMenu, { attach: true });
    const button = wrapper.find('button');
    vi.spyOn(button.element, 'getBoundingClientRect').mockReturnValue(rect(798, 36));
    expect(button.attributes('aria-expanded')).toBe('false');

    await button.trigger('click');
    await nextTick();
    const panel = document.querySelector<HTMLElement>('.settings-menu__panel');
    expect(panel?.getAttribute('role')).toBe('dialog');
    expect(panel?.getAttribute('aria-label')).toBe('Settings');
    expect(button.attributes('aria-expanded')).toBe('true');
    expect([panel?.style.left, panel?.style.top]).toEqual([`${800 - 220 - 8}px`, '40px']);

    panel?.querySelector('dd')?.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await nextTick();
    expect(document.querySelector('.settings-menu__panel')).not.toBeNull();

    document.body.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await nextTick();
    expect(document.querySelector('.settings-menu__panel')).toBeNull();

    await button.trigger('click');
    await button.trigger('click');
    await nextTick();
    expect(document.querySelector('.settings-menu__panel')).toBeNull();
    wrapper.unmount();
  });
});

describe('web site links', () => {
  it.each([
    ['footer', AppFooter, 'a.app-footer__link'],
    ['settings panel', SettingsPanelBody, '[data-row="website"] a'],
  ])('the %s link shows the host name and opens the page of the current language', async (_name, component, selector) => {
    const openExternalUrl = vi.fn(async () => {});
    const platform = createMemoryPlatformContext({ platform: { openExternalUrl } });
    const { wrapper } = mountWithApp(component, { platform });
    const link = wrapper.find(selector);
    expect(link.text()).toBe('www.example.test');
    expect(link.attributes('title')).toBe('www.example.test');
    i18n.global.locale.value = 'ja';
    await nextTick();
    await link.trigger('click');
    expect(openExternalUrl).toHaveBeenCalledWith('https://www.example.test/ja/');
    expect(link.attributes('href')).toBe('https://www.example.test/ja/');
  });

  it('the settings panel shows the platform in upper case and the app version', () => {
    const { wrapper } = mountWithApp(SettingsPanelBody);
    expect(wrapper.find('[data-row="platform"]').text()).toMatch(/^(WINDOWS|MACOS|LINUX|UNKNOWN)$/);
    expect(wrapper.find('[data-row="version"]').text()).toBe('2.2.9');
  });
});
