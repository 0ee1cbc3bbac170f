import { defineStore } from 'pinia';
import { computed, ref, watch } from 'vue';
import { getPlatformContext } from '../platform/platformContext';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import type { HttpTransport } from '../platform/types';
import { normalizeHost } from './hostText';
import { authOfCredential, authOfType, credentialOfAuth } from './authSettings';
import {
  NO_AUTH,
  authSignature,
  errorMessageOf,
  looksLikeAuthFailure,
  makeAuthenticatedHttp,
  probeCluster,
  type AuthSettings,
  type AuthType,
  type ClusterProduct,
} from './clusterConnection';
import { getHostCredentials, removeHostCredentials, saveHostCredentials, type CredentialStores } from './hostCredentials';
import type { MessageKey } from '../i18n/messageKeys';

export type ConnectionStatus = 'idle' | 'connecting' | 'connected' | 'error';

export interface ConnectOptions {
  force?: boolean;
}

/** What a successful connect announces to the features that follow the connection. */
export interface ConnectedEvent {
  host: string;
  /** The host connected before this one (null on the first connect). */
  previousHost: string | null;
  /** False when the same host was connected again. */
  hostChanged: boolean;
}

export type ConnectedListener = (event: ConnectedEvent) => void | Promise<void>;
export type ConnectFailedListener = () => void;

export const CREDENTIALS_NOT_SAVED = 'connection.credentialsNotSaved';
export const CREDENTIALS_NOT_REMOVED = 'connection.credentialsNotRemoved';

const storedLastHost = persistedValue<string | null>(
  STORAGE_KEYS.lastHost,
  (raw) => (typeof raw === 'string' ? raw : null),
  'connection',
);

export const useConnectionStore = defineStore('connection', () => {
  const host = ref('');
  const connectedHost = ref<string | null>(null);
  const connectedSignature = ref<string | null>(null);
  const version = ref<string | null>(null);
  const product = ref<ClusterProduct | null>(null);
  const clusterName = ref<string | null>(null);
  const status = ref<ConnectionStatus>('idle');
  const errorKey = ref<MessageKey | null>(null);
  const errorDetail = ref<string | null>(null);
  /** The authentication settings as the panel edits them; replaced whole when the type changes. */
  const auth = ref<AuthSettings>({ ...NO_AUTH });
  /** Message key: why the last save or removal of credentials did not reach the credential store. */
  const credentialsErrorKey = ref<MessageKey | null>(null);
  /** The attempt running now (probe and followers), with the host and credentials it is for. */
  let inFlight: { done: Promise<boolean>; target: string; signature: string } | null = null;
  /** The newest connect that waits for the running attempt to settle before it starts its own. */
  let waiting: Promise<boolean> | null = null;
  const connectedListeners: ConnectedListener[] = [];
  const failedListeners: ConnectFailedListener[] = [];

  function listen<T>(list: T[], listener: T): () => void {
    list.push(listener);
    return () => {
      const at = list.indexOf(listener);
      if (at >= 0) list.splice(at, 1);
    };
  }

  /**
   * Registers a listener for every successful connect (also a repeated one to the same host).
   * Listeners run one after another in the order of registration; one that fails fails the attempt.
   */
  function onConnected(listener: ConnectedListener): () => void {
    return listen(connectedListeners, listener);
  }

  /** Registers a listener for every failed connect attempt. */
  function onConnectFailed(listener: ConnectFailedListener): () => void {
    return listen(failedListeners, listener);
  }

  async function announceConnected(event: ConnectedEvent) {
    for (const listener of [...connectedListeners]) await listener(event);
  }

  function announceFailed() {
    for (const listener of [...failedListeners]) {
      try {
        listener();
      } catch (err) {
        console.warn('[connection] a listener of failed connects failed', err);
      }
    }
  }

  // The settings in effect: only the fields of the chosen type count, as they stand.
  const authSettings = computed<AuthSettings>(() => authOfType(auth.value, auth.value.type));

  // A credential-store message is about one host; another host starts without it.
  watch(
    () => normalizeHost(host.value),
    () => {
      credentialsErrorKey.value = null;
    },
  );

  const authenticatedHttp = computed<HttpTransport>(() =>
    makeAuthenticatedHttp(getPlatformContext().http, () => authSettings.value),
  );

  const statusClass = computed<'success' | 'error' | null>(() => {
    if (status.value === 'connected') return 'success';
    if (status.value === 'connecting' && version.value) return 'success';
    if (status.value === 'error') return 'error';
    return null;
  });

  function credentialStores(): CredentialStores {
    const ctx = getPlatformContext();
    return { vault: ctx.credentials, storage: ctx.storage };
  }

  /** What the bar shows of a cluster: gone at the start of an attempt that does not switch hosts. */
  function forgetShownCluster() {
    version.value = null;
    product.value = null;
    clusterName.value = null;
  }

  /**
   * The one reset of the connection: nothing of the last cluster is kept, and the status says
   * why. Every path that ends a connection (a failure, no host, cleared credentials) goes here.
   */
  function endConnection(next: 'idle' | 'error', key: MessageKey | null = null, detail: string | null = null) {
    forgetShownCluster();
    connectedHost.value = null;
    connectedSignature.value = null;
    status.value = next;
    errorKey.value = key;
    errorDetail.value = detail;
  }

  function fail(key: MessageKey, detail: string | null) {
    endConnection('error', key, detail);
  }

  async function attempt(target: string): Promise<boolean> {
    const previous = connectedHost.value;
    const hostChanged = normalizeHost(previous ?? '') !== target;
    const switching = status.value === 'connected' && hostChanged && previous !== null;
    host.value = target;
    status.value = 'connecting';
    errorKey.value = null;
    errorDetail.value = null;
    if (!switching) forgetShownCluster();
    try {
      const info = await probeCluster(authenticatedHttp.value, target);
      host.value = info.host;
      connectedHost.value = info.host;
      connectedSignature.value = authSignature(authSettings.value);
      version.value = String(info.version);
      product.value = info.product;
      clusterName.value = info.clusterName;
      status.value = 'connected';
      errorKey.value = null;
      errorDetail.value = null;
      await getPlatformContext().storage.set(STORAGE_KEYS.lastHost, info.host);
      await announceConnected({ host: info.host, previousHost: previous, hostChanged });
      return true;
    } catch (error) {
      const detail = errorMessageOf(error);
      fail(looksLikeAuthFailure(detail) ? 'connection.authFailed' : 'connection.notConnected', detail);
      announceFailed();
      return false;
    }
  }

  async function connect(hostText?: string, options: ConnectOptions = {}): Promise<boolean> {
    const target = normalizeHost(hostText ?? host.value);
    if (!target) {
      fail('connection.pleaseSetHost', null);
      return false;
    }
    const signature = authSignature(authSettings.value);
    if (
      !options.force &&
      status.value === 'connected' &&
      connectedHost.value !== null &&
      normalizeHost(connectedHost.value) === target &&
      connectedSignature.value === signature
    ) {
      await announceConnected({ host: connectedHost.value, previousHost: connectedHost.value, hostChanged: false });
      return true;
    }
    if (inFlight) {
      if (inFlight.target === target && inFlight.signature === signature) return inFlight.done;
      // Another host or other credentials while an attempt (or its catalog load) runs: this one
      // follows once that has settled, instead of being dropped.
      const next = inFlight.done.catch(() => false).then(() => connect(target, options));
      waiting = next;
      void next.finally(() => {
        if (waiting === next) waiting = null;
      });
      return next;
    }
    const running = attempt(target).finally(() => {
      if (inFlight?.done === running) inFlight = null;
    });
    inFlight = { done: running, target, signature };
    return running;
  }

  async function whenReady(): Promise<void> {
    // Also a connect that waits its turn, so that callers see where the requests ended.
    while (inFlight || waiting) {
      try {
        await (waiting ?? inFlight!.done);
      } catch {
        // the outcome is read from the state
      }
    }
  }

  function resetAuthFields() {
    auth.value = { ...NO_AUTH };
  }

  /** Chooses the authentication type; the fields of the other type are emptied. */
  function setAuthType(type: AuthType) {
    if (type !== auth.value.type) auth.value = authOfType(auth.value, type);
  }

  function resetConnectionState() {
    endConnection('idle');
  }

  async function applyCredentialsForHost(hostText: string, options: { clearIfMissing?: boolean } = {}): Promise<void> {
    const found = await getHostCredentials(credentialStores(), hostText);
    if (found) auth.value = authOfCredential(found);
    else if (options.clearIfMissing) resetAuthFields();
  }

  async function restoreLastHost(): Promise<void> {
    const last = await storedLastHost.load();
    if (last === null) return;
    host.value = last;
    await applyCredentialsForHost(last);
    await connect(last);
  }

  async function saveAuthCredentials(hostText?: string): Promise<boolean> {
    const key = normalizeHost(hostText ?? host.value);
    const credential = credentialOfAuth(authSettings.value);
    if (!key || !credential) return false;
    try {
      await saveHostCredentials(credentialStores(), key, credential);
    } catch {
      console.warn('[connection] credential store unavailable; credentials not saved');
      credentialsErrorKey.value = CREDENTIALS_NOT_SAVED;
      return false;
    }
    credentialsErrorKey.value = null;
    return true;
  }

  async function clearAuthCredentials(hostText?: string): Promise<void> {
    const key = normalizeHost(hostText ?? host.value);
    credentialsErrorKey.value = null;
    if (key) {
      try {
        await removeHostCredentials(credentialStores(), key);
      } catch {
        console.warn('[connection] credential store unavailable; credentials not removed');
        credentialsErrorKey.value = CREDENTIALS_NOT_REMOVED;
      }
    }
    resetAuthFields();
    resetConnectionState();
  }

  return {
    host,
    version,
    product,
    clusterName,
    status,
    errorKey,
    errorDetail,
    auth,
    credentialsErrorKey,
    authSettings,
    authenticatedHttp,
    statusClass,
    connect,
    whenReady,
    onConnected,
    onConnectFailed,
    restoreLastHost,
    applyCredentialsForHost,
    saveAuthCredentials,
    clearAuthCredentials,
    resetAuthFields,
    setAuthType,
    resetConnectionState,
  };
});
