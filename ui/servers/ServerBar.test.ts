import { enableAutoUnmount, flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, createMemoryStorage, createMemoryVault, jsonResponse } from '../platform/memoryPlatform';
import type { HttpRequest, HttpResponse } from '../platform/types';
import { i18n } from '../i18n/i18n';
import { ensureLocaleMessages } from '../i18n/locales';
import { mountWithApp } from '../test/mountWithApp';
import { restoreSession } from '../shell/restoreSession';
import ServerBar from './ServerBar.vue';
import { NO_AUTH } from './clusterConnection';
import { credentialRecordName } from './hostCredentials';
import { useConnectionStore } from './useConnectionStore';

const HOST = 'http://127.0.0.1:9200';
const osRoot = jsonResponse(200, { cluster_name: 'c', version: { distribution: 'opensearch', number: '2.19.6' } });

function mountBar(
  options: {
    initial?: Record<string, unknown>;
    vault?: Record<string, string>;
    handler?: (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;
  } = {},
) {
  const http = createMemoryHttp(options.handler ?? (() => osRoot));
  const storage = createMemoryStorage(options.initial ?? {});
  const vault = createMemoryVault(options.vault ?? {});
  const { wrapper } = mountWithApp(ServerBar, {
    platform: createMemoryPlatformContext({ http, storage, credentials: vault }),
    attach: true,
    stubs: { SettingsMenu: true, SettingsPanelBody: true },
  });
  // The start-up's part: the saved servers, then the last host.
  void restoreSession();
  return { wrapper, http, storage, vault, connection: useConnectionStore() };
}

enableAutoUnmount(afterEach);

/** The connection probes among the recorded requests (a connect also loads the index catalog). */
const probes = (http: { requests: HttpRequest[] }) => http.requests.filter((r) => !r.url.endsWith('/_alias'));

afterEach(() => {
  document.body.innerHTML = '';
});

describe('ServerBar', () => {
  it('restores the last host at start, showing it without its scheme until focused', async () => {
    const { wrapper, http } = mountBar({
      initial: { last_host: 'localhost:9200', serversPref: [{ id: 1, name: 'Local', host: HOST }] },
    });
    await flushPromises();
    expect(probes(http).map((r) => r.url)).toEqual([HOST]);
    const input = wrapper.get<HTMLInputElement>('[data-testid="host-input"]');
    expect(input.element.value).toBe(HOST);
    expect(wrapper.get('[data-testid="host-overlay"]').text()).toBe('127.0.0.1:9200');
    expect(wrapper.get('[data-testid="connection-status"]').text()).toBe('Version: OpenSearch 2.19.6');
    expect(wrapper.get('[data-testid="servers-toggle"]').attributes('title')).toBe('Local');
    await input.trigger('focus');
    expect(wrapper.find('[data-testid="host-overlay"]').exists()).toBe(false);
  });

  it('connects on Enter key release and reports failures', async () => {
    const { wrapper, http } = mountBar({ handler: () => jsonResponse(401, '') });
    await flushPromises();
    expect(wrapper.find('[data-testid="connection-status"]').exists()).toBe(false);
    const input = wrapper.get('[data-testid="host-input"]');
    await input.setValue('es:9200');
    await input.trigger('keydown', { key: 'Enter' });
    expect(http.requests).toHaveLength(0);
    await input.trigger('keyup', { key: 'Enter' });
    await flushPromises();
    expect(http.requests.map((r) => r.url)).toEqual(['http://es:9200']);
    const status = wrapper.get('[data-testid="connection-status"]');
    expect(status.text()).toBe('Authentication failed: open the lock to enter credentials — HTTP 401 Unauthorized');
    expect(status.classes()).toContain('server-bar__status--error');
  });

  it('disables the connect button while an attempt runs', async () => {
    let answer: (r: HttpResponse) => void = () => {};
    const { wrapper, connection } = mountBar({ handler: () => new Promise((resolve) => (answer = resolve)) });
    await flushPromises();
    connection.host = 'es:9200';
    await wrapper.get('[data-testid="connect-button"]').trigger('click');
    await flushPromises();
    const button = wrapper.get('[data-testid="connect-button"]');
    expect(button.attributes('disabled')).toBeDefined();
    expect(button.classes()).toContain('server-bar__connect--busy');
    expect(wrapper.get('[data-testid="connection-status"]').text()).toBe('Connecting...');
    answer(osRoot);
    await flushPromises();
    expect(wrapper.get('[data-testid="connect-button"]').attributes('disabled')).toBeUndefined();
  });

  it('opens the panel with empty Basic fields, or the saved API key of the host', async () => {
    const { wrapper, connection } = mountBar({
      vault: { [credentialRecordName(HOST)]: JSON.stringify({ authType: 'apiKey', apiKeyId: 'kid', apiKey: 'ksecret' }) },
    });
    await flushPromises();
    connection.host = 'other:9200';
    await flushPromises();
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await flushPromises();
    expect(connection.auth.type).toBe('basic');
    expect((wrapper.get('[data-testid="auth-username"]').element as HTMLInputElement).value).toBe('');
    expect(wrapper.get('[data-testid="auth-save"]').attributes('disabled')).toBeDefined();

    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    connection.host = 'localhost:9200';
    await flushPromises();
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await flushPromises();
    expect((wrapper.get('[data-testid="auth-api-key-id"]').element as HTMLInputElement).value).toBe('kid');
    expect((wrapper.get('[data-testid="auth-api-key"]').element as HTMLInputElement).value).toBe('ksecret');
    expect(wrapper.get('[data-testid="auth-toggle"]').classes()).toContain('server-bar__auth-toggle--active');
  });

  it('switching the type empties the other kind of fields', async () => {
    const { wrapper, connection } = mountBar();
    await flushPromises();
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await wrapper.get('[data-testid="auth-username"]').setValue('admin');
    await wrapper.get('[data-testid="auth-type"]').setValue('apiKey');
    expect(connection.auth).toMatchObject({ type: 'apiKey', username: '' });
    await wrapper.get('[data-testid="auth-api-key-id"]').setValue('id');
    await wrapper.get('[data-testid="auth-type"]').setValue('basic');
    expect(connection.auth).toMatchObject({ type: 'basic', apiKeyId: '' });
    const password = wrapper.get('[data-testid="auth-password"]');
    expect([password.attributes('type'), password.attributes('name'), password.attributes('autocomplete')]).toEqual([
      'password',
      'vaq-cluster-pass',
      'new-password',
    ]);
  });

  it('Save stores the credentials and reconnects even to the same host; Clear forgets them', async () => {
    const { wrapper, http, vault, connection } = mountBar({ initial: { last_host: HOST } });
    await flushPromises();
    expect(probes(http)).toHaveLength(1);
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await flushPromises();
    await wrapper.get('[data-testid="auth-username"]').setValue('admin');
    await wrapper.get('[data-testid="auth-password"]').setValue('pw');
    await wrapper.get('[data-testid="auth-save"]').trigger('click');
    await flushPromises();
    expect(JSON.parse(vault.records.get(credentialRecordName(HOST))!)).toMatchObject({ username: 'admin', password: 'pw' });
    expect(probes(http)).toHaveLength(2);
    expect(probes(http)[1].headers).toEqual({ Authorization: `Basic ${btoa('admin:pw')}` });

    await wrapper.get('[data-testid="auth-clear"]').trigger('click');
    await flushPromises();
    expect(vault.records.size).toBe(0);
    expect(wrapper.find('[data-testid="auth-panel"]').exists()).toBe(false);
    expect(connection.$state).toMatchObject({ auth: NO_AUTH, status: 'connected' });
    expect(probes(http)).toHaveLength(3);
    expect(probes(http)[2].headers).toEqual({});
  });

  it('shows why credentials were not saved when the credential store fails', async () => {
    const { wrapper, vault } = mountBar({ initial: { last_host: HOST } });
    vault.write = () => Promise.reject(new Error('no secret service'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await flushPromises();
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await wrapper.get('[data-testid="auth-username"]').setValue('admin');
    await wrapper.get('[data-testid="auth-save"]').trigger('click');
    await flushPromises();
    expect(wrapper.get('[data-testid="auth-store-error"]').text()).toMatch(/not saved/);
    warn.mockRestore();
  });

  it('shows the credential-store message in the chosen language', async () => {
    await ensureLocaleMessages('de');
    i18n.global.locale.value = 'de';
    try {
      const { wrapper, vault } = mountBar({ initial: { last_host: HOST } });
      vault.write = () => Promise.reject(new Error('no secret service'));
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      await flushPromises();
      await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
      await wrapper.get('[data-testid="auth-username"]').setValue('admin');
      await wrapper.get('[data-testid="auth-save"]').trigger('click');
      await flushPromises();
      expect(wrapper.get('[data-testid="auth-store-error"]').text()).toBe(
        'Zugangsdaten wurden nicht gespeichert: Der Anmeldedatenspeicher des Systems ist nicht verfügbar',
      );
    } finally {
      i18n.global.locale.value = 'en';
    }
  });

  it('closes the panel when the host is edited, keeping the typed credentials', async () => {
    const { wrapper, connection } = mountBar();
    await flushPromises();
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await wrapper.get('[data-testid="auth-username"]').setValue('admin');
    await wrapper.get('[data-testid="host-input"]').setValue('new-host:9200');
    expect(wrapper.find('[data-testid="auth-panel"]').exists()).toBe(false);
    await wrapper.get('[data-testid="host-input"]').trigger('blur');
    await flushPromises();
    expect(connection.auth.username).toBe('admin');
  });

  it('leaving the host field closes the panel that was open, not one the same click opened', async () => {
    const { wrapper, vault } = mountBar();
    await flushPromises();
    const releases: Array<() => void> = [];
    const read = vault.read.bind(vault);
    vault.read = (name) => new Promise((resolve) => releases.push(() => resolve(read(name))));
    const input = wrapper.get('[data-testid="host-input"]');
    const panelOpen = () => wrapper.find('[data-testid="auth-panel"]').exists();

    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    await input.trigger('focus');
    await input.trigger('blur');
    releases.splice(0).forEach((release) => release());
    await flushPromises();
    expect(panelOpen()).toBe(false);

    await input.trigger('focus');
    await input.trigger('blur');
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    releases.splice(0).forEach((release) => release());
    await flushPromises();
    expect(panelOpen()).toBe(true);
  });

  it('a status cut for lack of room opens whole on a press, and a new status starts cut again', async () => {
    // No layout here: a status line is "cut" when its text is longer than 20 characters.
    const cutWhenLong = (el: HTMLElement, whole: number) =>
      el.dataset.testid === 'connection-status' && !el.classList.contains('server-bar__status--expanded') ? Math.max(whole, (el.textContent ?? '').length * 10) : whole;
    vi.spyOn(HTMLElement.prototype, 'scrollWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return cutWhenLong(this, 200);
    });
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(200);
    const failure = (text: string) => () => Promise.reject(new Error(text));
    let answer = failure("Couldn't resolve host name: Could not resolve host: nohost.invalid");
    const { wrapper, connection } = mountBar({ handler: () => answer() });
    const status = () => wrapper.get('[data-testid="connection-status"]');
    await connection.connect('nohost.invalid:9200');
    await flushPromises();
    expect(status().text()).toBe("Server name not found: check the address — Couldn't resolve host name: Could not resolve host: nohost.invalid");
    expect([status().attributes('title'), status().attributes('role'), status().attributes('aria-expanded')]).toEqual([status().text(), 'button', 'false']);

    await status().trigger('click');
    expect([status().classes('server-bar__status--expanded'), status().attributes('aria-expanded')]).toEqual([true, 'true']);
    await status().trigger('keydown', { key: 'Enter' });
    expect(status().attributes('aria-expanded')).toBe('false');
    await status().trigger('click');

    answer = failure('Failed to connect to other port 9200 after 0 ms: Could not connect to server');
    await connection.connect('other:9200');
    await flushPromises();
    expect(status().text()).toBe('No server answers at this address: is the cluster running? — Failed to connect to other port 9200 after 0 ms: Could not connect to server');
    expect([status().classes('server-bar__status--expanded'), status().attributes('aria-expanded')]).toEqual([false, 'false']);
    vi.restoreAllMocks();
  });

  it('compact layout: short status text and a menu button that opens the settings panel', async () => {
    vi.spyOn(window, 'matchMedia').mockImplementation(
      (query: string) =>
        ({ matches: query === '(max-width: 960px)', media: query, addEventListener() {}, removeEventListener() {} }) as unknown as MediaQueryList,
    );
    const { wrapper } = mountBar({ initial: { last_host: HOST } });
    await flushPromises();
    const status = wrapper.get('[data-testid="connection-status"]');
    expect([status.text(), status.attributes('title')]).toEqual(['OS 2.19.6', 'Version: OpenSearch 2.19.6']);
    expect(wrapper.findComponent({ name: 'SettingsMenu' }).exists()).toBe(false);

    const button = wrapper.get('[data-testid="header-menu-button"]');
    expect(button.attributes('aria-label')).toBe('Open menu');
    await button.trigger('click');
    expect(button.attributes('aria-label')).toBe('Close menu');
    expect(wrapper.find('section[aria-label="Menu"]').exists()).toBe(true);
    document.body.click();
    await flushPromises();
    expect(wrapper.find('section[aria-label="Menu"]').exists()).toBe(false);
    vi.restoreAllMocks();
  });

  it('marks a read-only host and shows a saved host\'s colour as a named strip only while connected to it', async () => {
    let up = true;
    const { wrapper, connection } = mountBar({
      initial: { last_host: HOST, serversPref: [{ id: 1, name: 'Prod', host: HOST, readonly: true, colour: 'red' }] },
      handler: () => (up ? osRoot : jsonResponse(503, 'down')),
    });
    await flushPromises();
    expect(wrapper.get('[data-testid="readonly-mark"]').attributes('aria-label')).toBe('Read-only host');
    const strip = wrapper.get('[data-testid="host-colour-strip"]');
    expect([strip.attributes('role'), strip.attributes('aria-label'), strip.attributes('data-colour')]).toEqual(['img', 'Host colour: Red', 'red']);
    up = false;
    await connection.connect(undefined, { force: true });
    await flushPromises();
    expect(wrapper.find('[data-testid="host-colour-strip"]').exists()).toBe(false);
    expect(wrapper.find('[data-testid="readonly-mark"]').exists()).toBe(true);
  });

  it('leaves the Read-only switch off when storage refuses it, and says why', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { wrapper, storage } = mountBar({ initial: { last_host: 'http://adhoc:9200' } });
    await flushPromises();
    storage.set = async () => {
      throw new Error('QuotaExceededError');
    };
    await wrapper.get('[data-testid="auth-toggle"]').trigger('click');
    const toggle = wrapper.get('[data-testid="readonly-toggle"]');
    await toggle.trigger('click');
    await flushPromises();
    expect(toggle.attributes('aria-checked')).toBe('false');
    expect(wrapper.find('[data-testid="readonly-mark"]').exists()).toBe(false);
    expect(alert).toHaveBeenCalledWith('The read-only setting could not be stored; the host stays as it was');
  });
});
