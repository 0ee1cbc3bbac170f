import { defineStore } from 'pinia';
import { computed, ref, watch } from 'vue';
import { getPlatformContext } from '../platform/platformContext';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import type { MessageKey } from '../i18n/messageKeys';
import { translate } from '../i18n/translate';
import { normalizeHost, splitUserInfo } from './hostText';
import { sanitizeHostList, sanitizeServerList, type HostColour, type ServerEntry } from './serverEntry';
import { readOnlyKey } from './readOnlyHosts';
import { aliasOfHost, childrenOf, moveEntry as movedList, topLevelEntries, withoutEntry } from './serversTree';
import { useConnectionStore } from './useConnectionStore';

export interface AddMode {
  type: 'host' | 'group';
  parentGroupId: string | null;
}

/** A new id from the clock, made unique against the list when two entries are added in one millisecond. */
function newEntryId(list: readonly ServerEntry[]): string {
  let n = Date.now();
  while (list.some((e) => e.id === String(n))) n += 1;
  return String(n);
}

/**
 * Read-only hosts that are not saved servers. The mark is a promise that nothing gets changed on
 * the host, so it outlives the session like a saved server's own mark does; the saved-servers store
 * tells the user about a refused write itself.
 */
const storedUnsavedReadOnly = persistedValue(STORAGE_KEYS.readOnlyHosts, sanitizeHostList, 'servers', {
  announceFailures: false,
});

/** A stored list as read: absent is empty; anything else that is not a list could not be read. */
function storedList(value: unknown, what: string): unknown[] {
  if (value === null || value === undefined) return [];
  if (!Array.isArray(value)) throw new Error(`the stored ${what} are not a list`);
  return value;
}

function withReadOnly(entry: ServerEntry, on: boolean): ServerEntry {
  const { readonly: _, ...rest } = entry;
  return on ? { ...rest, readonly: true } : rest;
}

function withColour(entry: ServerEntry, colour: HostColour | null): ServerEntry {
  const { colour: _, ...rest } = entry;
  return colour ? { ...rest, colour } : rest;
}

/** Told why an edit of the list was refused: a name or host that is not allowed, or storage. */
export type RefusalListener = (messageKey: MessageKey) => void;

export const useServersStore = defineStore('servers', () => {
  const connection = useConnectionStore();
  const list = ref<ServerEntry[]>([]);
  const loaded = ref(false);
  const addMode = ref<AddMode | null>(null);
  const newAlias = ref('');
  const refusalListeners = new Set<RefusalListener>();

  /** Registers the view that tells the user why an edit was refused; returns its removal. */
  function onRefused(listener: RefusalListener): () => void {
    refusalListeners.add(listener);
    return () => refusalListeners.delete(listener);
  }

  function refuse(key: MessageKey) {
    if (refusalListeners.size === 0) console.warn(`[servers] refused (${key}) with no view to tell`);
    for (const listener of [...refusalListeners]) listener(key);
  }

  const currentAlias = computed(() => aliasOfHost(list.value, connection.host));
  const hostIsUnsaved = computed(() => connection.host.trim() !== '' && currentAlias.value === null);
  const rootEntries = computed(() => topLevelEntries(list.value));
  /** Read-only hosts that are not (or were not, when marked) saved servers; normalised texts. */
  const unsavedReadOnly = ref<string[]>([]);

  // The connection refuses writes to these hosts; it learns of every change at once.
  watch(
    () => [...list.value.filter((e) => !e.is_group && e.readonly).map((e) => e.host ?? ''), ...unsavedReadOnly.value],
    (hosts) => connection.setReadOnlyHosts(hosts),
    { immediate: true, flush: 'sync' },
  );

  let reading: Promise<void> | null = null;

  /**
   * Reads the saved servers and the read-only hosts that are not saved. Until both have been read,
   * the connection knows no host to be writable; a failed read leaves it so (and is thrown), and
   * the next write, refused, reads them again.
   */
  function load(): Promise<void> {
    reading ??= readStored().finally(() => {
      reading = null;
    });
    return reading;
  }

  async function readStored() {
    // Marks read before stay in force while they are read again.
    if (!loaded.value) connection.setReadOnlyMarksKnown(false, load);
    try {
      const [entries, readOnly] = await Promise.all([getPlatformContext().servers.load(), getPlatformContext().storage.get(STORAGE_KEYS.readOnlyHosts)]);
      list.value = sanitizeServerList(storedList(entries, 'saved servers'));
      unsavedReadOnly.value = sanitizeHostList(storedList(readOnly, 'read-only hosts'));
    } catch (error) {
      connection.setReadOnlyMarksKnown(false, load);
      throw error;
    }
    loaded.value = true;
    connection.setReadOnlyMarksKnown(true);
  }

  /**
   * Refuses a change of the stored lists while they are unread: written from what is in memory, it
   * would overwrite what could not be read. They are read again for the next try.
   */
  function refusedWhileUnread(): boolean {
    if (connection.readOnlyMarksKnown) return false;
    refuse('servers.errors.listUnread');
    load().catch((error: unknown) => console.warn('[servers] saved servers could not be read again', error));
    return true;
  }

  const isSavedHost = (key: string) => (e: ServerEntry) => !e.is_group && readOnlyKey(e.host ?? '') === key;

  /** Stores the list of unsaved read-only hosts; false (the user told) when storage refuses. */
  async function saveUnsavedReadOnly(hosts: string[]): Promise<boolean> {
    if (refusedWhileUnread()) return false;
    if (!(await storedUnsavedReadOnly.save(hosts))) {
      refuse('servers.errors.readOnlyNotStored');
      return false;
    }
    unsavedReadOnly.value = hosts;
    return true;
  }

  /**
   * Marks a host read-only, or takes the mark off: on its saved entries when it is saved, else in
   * a list of its own. Taking it off clears both. False when storage refused (the mark shown is
   * then still the mark in force).
   */
  async function setReadOnly(hostText: string, on: boolean): Promise<boolean> {
    const host = normalizeHost(splitUserInfo(hostText).host);
    if (!host) return false;
    const key = readOnlyKey(host);
    const isHost = isSavedHost(key);
    const saved = list.value.some(isHost);
    if (saved && list.value.some((e) => isHost(e) && !!e.readonly !== on)) {
      if (!(await save(list.value.map((e) => (isHost(e) ? withReadOnly(e, on) : e))))) return false;
    }
    const listed = unsavedReadOnly.value.some((h) => readOnlyKey(h) === key);
    if (on && !saved && !listed) return saveUnsavedReadOnly([...unsavedReadOnly.value, host]);
    if (!on && listed) return saveUnsavedReadOnly(unsavedReadOnly.value.filter((h) => readOnlyKey(h) !== key));
    return true;
  }

  /** The colour of a saved host; null for none or a host that is not saved. */
  function colourOf(hostText: string): HostColour | null {
    const key = readOnlyKey(splitUserInfo(hostText).host);
    if (!key) return null;
    return list.value.find(isSavedHost(key))?.colour ?? null;
  }

  /** Gives a saved host a colour (null for none); false for a host that is not saved or a refused write. */
  async function setColour(hostText: string, colour: HostColour | null): Promise<boolean> {
    const key = readOnlyKey(splitUserInfo(hostText).host);
    const isHost = isSavedHost(key);
    if (!key || !list.value.some(isHost)) return false;
    return save(list.value.map((e) => (isHost(e) ? withColour(e, colour) : e)));
  }

  /**
   * Stores the whole list, and shows it only once stored: when storage refuses, the list on screen
   * stays as it was, the user is told, and the answer is false.
   */
  async function save(entries: ServerEntry[]): Promise<boolean> {
    if (refusedWhileUnread()) return false;
    try {
      await getPlatformContext().servers.save(entries);
    } catch (error) {
      console.warn('[servers] saved servers could not be stored', error);
      refuse('servers.errors.saveFailed');
      return false;
    }
    list.value = entries;
    return true;
  }

  function isAddingInGroup(groupId: string | null): boolean {
    return addMode.value !== null && addMode.value.parentGroupId === groupId;
  }

  function startAdd(type: 'host' | 'group', parentGroupId: string | null = null) {
    addMode.value = { type, parentGroupId };
    newAlias.value = '';
  }

  function cancelAdd() {
    addMode.value = null;
    newAlias.value = '';
  }

  async function saveNew() {
    const mode = addMode.value;
    if (!mode) return;
    const alias = newAlias.value.trim();
    if (!alias) return refuse('servers.errors.aliasRequired');
    const entries = list.value;
    let entry: ServerEntry;
    if (mode.type === 'host') {
      // A password written into the host text is never part of a saved entry.
      const host = splitUserInfo(connection.host).host.trim();
      if (!host) return refuse('servers.errors.hostRequired');
      if (entries.some((e) => !e.is_group && e.name === alias)) return refuse('servers.errors.aliasUsed');
      const normalized = normalizeHost(host);
      if (entries.some((e) => !e.is_group && normalizeHost(e.host ?? '') === normalized)) {
        return refuse('servers.errors.hostUsed');
      }
      entry = { id: newEntryId(entries), name: alias, host: normalized, is_group: false };
      if (connection.isReadOnlyHost(normalized)) entry.readonly = true;
    } else {
      if (entries.some((e) => e.name === alias)) return refuse('servers.errors.aliasUsed');
      entry = { id: newEntryId(entries), name: alias, is_group: true };
    }
    if (mode.parentGroupId !== null) entry.group_id = mode.parentGroupId;
    // A refused write keeps the form open with the typed name, to try again.
    if (await save([...entries, entry])) cancelAdd();
  }

  async function rename(entry: ServerEntry, newName: string): Promise<boolean> {
    const name = newName.trim();
    if (!name) {
      refuse('servers.errors.aliasRequired');
      return false;
    }
    if (list.value.some((e) => e.id !== entry.id && e.name === name)) {
      refuse('servers.errors.aliasUsed');
      return false;
    }
    return save(list.value.map((e) => (e.id === entry.id ? { ...e, name } : e)));
  }

  async function remove(entry: ServerEntry) {
    const question = entry.is_group
      ? translate('servers.confirmDeleteGroup', { name: entry.name })
      : translate('servers.confirmDeleteHost', { name: entry.name });
    const agreed = await getPlatformContext().platform.confirm(question, translate('common.confirmTitle'));
    if (!agreed) return;
    const next = withoutEntry(list.value, entry);
    // A read-only host stays read-only when its entry goes: the mark moves to the list of its own
    // first, so that a refused write leaves it marked either way.
    const keptKeys = new Set(next.filter((e) => !e.is_group && e.readonly).map((e) => readOnlyKey(e.host ?? '')));
    const unmarked = list.value
      .filter((e) => !e.is_group && e.readonly && !keptKeys.has(readOnlyKey(e.host ?? '')))
      .map((e) => e.host ?? '')
      .filter((h) => !unsavedReadOnly.value.some((u) => readOnlyKey(u) === readOnlyKey(h)));
    if (unmarked.length > 0 && !(await saveUnsavedReadOnly([...unsavedReadOnly.value, ...new Set(unmarked)]))) return;
    await save(next);
  }

  async function selectHost(entry: ServerEntry) {
    const host = entry.host ?? '';
    connection.host = host;
    // The host's own credentials, none typed for another host (a password in an entry stored by
    // an earlier version moves to the credential store).
    await connection.settleHost(host);
    await connection.connect(splitUserInfo(host).host);
  }

  function groupName(groupId: string | null | undefined): string {
    if (!groupId) return '';
    return list.value.find((e) => e.is_group && e.id === groupId)?.name ?? '';
  }

  function childCount(groupId: string | null): number {
    return childrenOf(list.value, groupId).length;
  }

  async function moveEntry(id: string, targetGroupId: string | null, index: number) {
    const next = movedList(list.value, id, targetGroupId, index);
    if (next) await save(next);
  }

  return {
    list,
    loaded,
    addMode,
    onRefused,
    newAlias,
    currentAlias,
    hostIsUnsaved,
    rootEntries,
    load,
    setReadOnly,
    colourOf,
    setColour,
    save,
    isAddingInGroup,
    startAdd,
    cancelAdd,
    saveNew,
    rename,
    remove,
    selectHost,
    groupName,
    childCount,
    moveEntry,
  };
});
