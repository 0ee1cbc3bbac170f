import { defineStore } from 'pinia';
import { computed, ref, watch } from 'vue';
import { getPlatformContext } from '../platform/platformContext';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import type { HttpRequest, HttpTransport } from '../platform/types';
import { normalizeHost, splitUserInfo, type HostUserInfo } from './hostText';
import { authOfCredential, authOfType, credentialOfAuth } from './authSettings';
import {
  NO_AUTH,
  authSignature,
  errorMessageOf,
  looksLikeAuthFailure,
  makeAuthenticatedHttp,
  probeCluster,
  type AuthSettings,
  type ClusterInfo,
  type AuthType,
  type ClusterProduct,
} from './clusterConnection';
import { getHostCredentials, removeHostCredentials, saveHostCredentials, type CredentialStores } from './hostCredentials';
import type { MessageKey } from '../i18n/messageKeys';
import { translate } from '../i18n/translate';
import { guardReadOnlyHosts, mayChangeData, readOnlyKey, refusingHost } from './readOnlyHosts';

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
export type ConnectionEndedListener = () => void;

/** How long the probe of a cluster's root may take before the attempt gives up. */
export const PROBE_DEADLINE_MS = 30_000;
export const PROBE_TIMED_OUT = 'No answer within 30 seconds';
/** The reason an attempt's probe is abandoned for a newer connect. */
const ABANDONED = new Error('abandoned for a newer connect');

/** An attempt's probe of the root: its cancellation, and whether it still waits for an answer. */
interface Probe {
  controller: AbortController;
  waiting: boolean;
}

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
  /**
   * The normalised host the fields belong to ("" while they belong to no host yet). Requests to
   * any other host go without them.
   */
  const authHost = ref('');
  /** Fields typed for a host and left behind when another host was chosen; memory only. */
  const typedAuthByHost = new Map<string, AuthSettings>();
  /** Bindings of the fields to a host run one after another, in the order they were asked for. */
  let binding: Promise<void> = Promise.resolve();
  /** Message key: why the last save or removal of credentials did not reach the credential store. */
  const credentialsErrorKey = ref<MessageKey | null>(null);
  /**
   * The attempt running now (probe and followers), with the host and credentials it is for;
   * `abandon` gives up its probe while that still waits (false once the probe has ended).
   */
  let inFlight: { done: Promise<boolean>; target: string; signature: string; abandon: () => boolean } | null = null;
  /** The newest connect that waits for the running attempt to settle before it starts its own. */
  let waiting: Promise<boolean> | null = null;
  /** Connects whose host text is still taking effect, before they start or join an attempt. */
  const starting = new Set<Promise<void>>();
  /** Connects whose followers (catalog, re-run) still run after the bar shows the cluster. */
  const followUps = ref(0);
  /** True while what follows a successful connect (loading the catalog, a re-run) is still running. */
  const settling = computed(() => followUps.value > 0);
  const connectedListeners: ConnectedListener[] = [];
  const failedListeners: ConnectFailedListener[] = [];
  const endedListeners: ConnectionEndedListener[] = [];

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

  /** Registers a listener for every end of the connection: a failure, no host, a reset. */
  function onConnectionEnded(listener: ConnectionEndedListener): () => void {
    return listen(endedListeners, listener);
  }

  async function announceConnected(event: ConnectedEvent) {
    for (const listener of [...connectedListeners]) await listener(event);
  }

  function announce(listeners: Array<() => void>, what: string) {
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch (err) {
        console.warn(`[connection] a listener of ${what} failed`, err);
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

  /** The hosts marked read-only, in their compared form (`readOnlyKey`); kept by the saved servers. */
  const readOnlyHosts = ref<ReadonlySet<string>>(new Set());
  /**
   * Whether the saved servers, where the marks are kept, have been read. While they are being
   * read or could not be read, no host is known to be writable.
   */
  const readOnlyMarksKnown = ref(true);
  let rereadReadOnlyMarks: () => Promise<void> = async () => {};

  function setReadOnlyHosts(hosts: Iterable<string>) {
    readOnlyHosts.value = new Set([...hosts].map(readOnlyKey).filter((key) => key !== ''));
  }

  /** The saved servers say whether their marks are known, and how to read them again. */
  function setReadOnlyMarksKnown(known: boolean, reread?: () => Promise<void>) {
    readOnlyMarksKnown.value = known;
    if (reread) rereadReadOnlyMarks = reread;
  }

  function isReadOnlyHost(hostText: string): boolean {
    return readOnlyHosts.value.has(readOnlyKey(splitUserInfo(hostText).host));
  }

  /**
   * The text of a request refused because it may change data on a read-only host, or on any host
   * while the marks are unknown (they are then read again in the background for the next try);
   * null when it may go.
   */
  function readOnlyRefusal(req: HttpRequest): string | null {
    if (!readOnlyMarksKnown.value) {
      if (!mayChangeData(req)) return null;
      rereadReadOnlyMarks().catch(() => undefined);
      return readOnlyUnknownText(req);
    }
    const refused = refusingHost(req, readOnlyHosts.value);
    return refused === null ? null : readOnlyRefusalText(req, refused);
  }

  function readOnlyRefusalText(req: HttpRequest, refused: string): string {
    return translate('connection.readOnlyRefused', { method: (req.method || 'GET').trim().toUpperCase(), host: refused });
  }

  function readOnlyUnknownText(req: HttpRequest): string {
    return translate('connection.readOnlyMarksUnread', { method: (req.method || 'GET').trim().toUpperCase() });
  }

  // Every cluster request passes here: one that may change data on a read-only host is refused
  // before its credentials are even added.
  const authenticatedHttp = computed<HttpTransport>(() =>
    guardReadOnlyHosts(
      makeAuthenticatedHttp(getPlatformContext().http, () => ({ host: authHost.value, settings: authSettings.value })),
      {
        hosts: () => (readOnlyMarksKnown.value ? readOnlyHosts.value : null),
        reread: () => rereadReadOnlyMarks(),
        refusedText: readOnlyRefusalText,
        unknownText: readOnlyUnknownText,
      },
    ),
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
    announce(endedListeners, 'ended connections');
  }

  function fail(key: MessageKey, detail: string | null) {
    endConnection('error', key, detail);
  }

  function failAttempt(error: unknown): false {
    const detail = errorMessageOf(error);
    fail(looksLikeAuthFailure(detail) ? 'connection.authFailed' : 'connection.notConnected', detail);
    announce(failedListeners, 'failed connects');
    return false;
  }

  /** The probe of the root, given up after the deadline or when it is abandoned. */
  async function probeWithDeadline(target: string, probe: Probe): Promise<ClusterInfo> {
    const { controller } = probe;
    const deadline = setTimeout(() => controller.abort(new Error(PROBE_TIMED_OUT)), PROBE_DEADLINE_MS);
    try {
      return await probeCluster(authenticatedHttp.value, target, controller.signal);
    } finally {
      clearTimeout(deadline);
      probe.waiting = false;
    }
  }

  async function attempt(target: string, probe: Probe): Promise<boolean> {
    const previous = connectedHost.value;
    const hostChanged = normalizeHost(previous ?? '') !== target;
    // Also while an abandoned attempt was switching: the previous cluster is still the one shown.
    const switching = (status.value === 'connected' || status.value === 'connecting') && hostChanged && previous !== null;
    host.value = target;
    status.value = 'connecting';
    errorKey.value = null;
    errorDetail.value = null;
    if (!switching) forgetShownCluster();
    let info: ClusterInfo;
    try {
      info = await probeWithDeadline(target, probe);
    } catch (error) {
      // A newer connect has taken over the state: this attempt leaves it alone.
      if (error === ABANDONED) return false;
      return failAttempt(error);
    }
    followUps.value += 1;
    try {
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
      return failAttempt(error);
    } finally {
      followUps.value -= 1;
    }
  }

  /**
   * Connects to a host text (the bar's by default). The text takes effect first (see
   * `settleHost`), so the probe carries the credentials of the host it goes to and no other.
   */
  async function connect(hostText?: string, options: ConnectOptions = {}): Promise<boolean> {
    const typed = hostText ?? host.value;
    const target = normalizeHost(splitUserInfo(typed).host);
    if (!target) {
      fail('connection.pleaseSetHost', null);
      return false;
    }
    const settled = settleHost(typed, { adoptHostless: true });
    starting.add(settled);
    try {
      await settled;
    } finally {
      starting.delete(settled);
    }
    return connectBound(target, options);
  }

  /** `connect` once the fields belong to the target. */
  async function connectBound(target: string, options: ConnectOptions): Promise<boolean> {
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
      // Another host or other credentials: a probe still waiting is given up for this connect;
      // an attempt past its probe (loading the catalog) is followed once it has settled.
      if (!inFlight.abandon()) {
        const next = inFlight.done.catch(() => false).then(() => connect(target, options));
        waiting = next;
        void next.finally(() => {
          if (waiting === next) waiting = null;
        });
        return next;
      }
    }
    const probe: Probe = { controller: new AbortController(), waiting: true };
    const running = attempt(target, probe).finally(() => {
      if (inFlight?.done === running) inFlight = null;
    });
    inFlight = {
      done: running,
      target,
      signature,
      abandon: () => {
        if (!probe.waiting || probe.controller.signal.aborted) return false;
        probe.controller.abort(ABANDONED);
        return true;
      },
    };
    return running;
  }

  async function whenReady(): Promise<void> {
    // Also a connect that waits its turn, so that callers see where the requests ended.
    while (inFlight || waiting || starting.size > 0) {
      try {
        await (waiting ?? inFlight?.done ?? Promise.race(starting));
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

  /** Runs one change of the fields' host after those asked for before it. */
  function bindInTurn(change: () => Promise<void>): Promise<void> {
    const next = binding.then(change);
    binding = next.catch(() => {});
    return next;
  }

  /** Moves the fields to `key`: the fields of the host left behind stay with it, in memory. */
  function moveFieldsTo(key: string, fields: AuthSettings) {
    const left = authHost.value;
    if (left && left !== key) {
      if (auth.value.type === 'none') typedAuthByHost.delete(left);
      else typedAuthByHost.set(left, { ...auth.value });
    }
    auth.value = fields;
    authHost.value = key;
  }

  /**
   * The fields become those of the host: its saved credentials, else the fields typed for it
   * earlier in this session, else none. With `adoptHostless`, fields typed while no host was
   * chosen yet go to a host that has neither. A host the fields already belong to keeps them.
   */
  function applyCredentialsForHost(hostText: string, options: { adoptHostless?: boolean } = {}): Promise<void> {
    const key = normalizeHost(hostText);
    return bindInTurn(async () => {
      if (key === authHost.value) return;
      const saved = key ? await getHostCredentials(credentialStores(), key) : null;
      const typed = typedAuthByHost.get(key);
      const hostless = options.adoptHostless && authHost.value === '' ? { ...auth.value } : null;
      moveFieldsTo(key, saved ? authOfCredential(saved) : typed ?? hostless ?? { ...NO_AUTH });
    });
  }

  /** A user name and password from a host text become the host's saved Basic credentials. */
  function takeUserInfo(key: string, userInfo: HostUserInfo): Promise<void> {
    const credential = credentialOfAuth({ ...NO_AUTH, type: 'basic', ...userInfo });
    if (!key || !credential) return Promise.resolve();
    return bindInTurn(async () => {
      typedAuthByHost.delete(key);
      moveFieldsTo(key, authOfCredential(credential));
      try {
        await saveHostCredentials(credentialStores(), key, credential);
        credentialsErrorKey.value = null;
      } catch {
        // They still serve this session, from memory only.
        console.warn('[connection] credential store unavailable; credentials from the host text not saved');
        credentialsErrorKey.value = CREDENTIALS_NOT_SAVED;
      }
    });
  }

  /**
   * A host text takes effect: a user name and password written into it move to the credential
   * store as the host's Basic credentials (the bar's text keeps no trace of them), and the fields
   * become those of the host (`applyCredentialsForHost`).
   */
  async function settleHost(text: string = host.value, options: { adoptHostless?: boolean } = {}): Promise<void> {
    const { host: rest, userInfo } = splitUserInfo(text);
    if (userInfo) {
      if (host.value === text) host.value = rest;
      await takeUserInfo(normalizeHost(rest), userInfo);
    }
    await applyCredentialsForHost(rest, options);
  }

  async function restoreLastHost(): Promise<void> {
    const last = await storedLastHost.load();
    if (last === null) return;
    const { host: rest, userInfo } = splitUserInfo(last);
    host.value = rest;
    if (userInfo) {
      // Stored by an earlier version: the password leaves the stored host text at once.
      await takeUserInfo(normalizeHost(rest), userInfo);
      await storedLastHost.save(normalizeHost(rest));
    }
    await applyCredentialsForHost(rest);
    await connect(rest);
  }

  /** Saves the fields for the host they belong to; false for any other host, or nothing to save. */
  async function saveAuthCredentials(hostText?: string): Promise<boolean> {
    const key = normalizeHost(hostText ?? host.value);
    const credential = credentialOfAuth(authSettings.value);
    if (!key || !credential) return false;
    if (authHost.value !== key) {
      if (authHost.value !== '') return false;
      authHost.value = key;
    }
    try {
      await saveHostCredentials(credentialStores(), key, credential);
    } catch {
      console.warn('[connection] credential store unavailable; credentials not saved');
      credentialsErrorKey.value = CREDENTIALS_NOT_SAVED;
      return false;
    }
    typedAuthByHost.delete(key);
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
    typedAuthByHost.delete(key);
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
    authHost,
    credentialsErrorKey,
    authSettings,
    authenticatedHttp,
    readOnlyHosts,
    setReadOnlyHosts,
    readOnlyMarksKnown,
    setReadOnlyMarksKnown,
    isReadOnlyHost,
    readOnlyRefusal,
    statusClass,
    settling,
    connect,
    whenReady,
    onConnected,
    onConnectFailed,
    onConnectionEnded,
    restoreLastHost,
    applyCredentialsForHost,
    settleHost,
    saveAuthCredentials,
    clearAuthCredentials,
    resetAuthFields,
    setAuthType,
    resetConnectionState,
  };
});
