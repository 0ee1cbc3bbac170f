import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { getPlatformContext } from '../platform/platformContext';
import type { MessageKey } from '../i18n/messageKeys';
import { translate } from '../i18n/translate';
import { normalizeHost, splitUserInfo } from './hostText';
import { sanitizeServerList, type ServerEntry } from './serverEntry';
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

  async function load() {
    list.value = sanitizeServerList(await getPlatformContext().servers.load());
    loaded.value = true;
  }

  /**
   * Stores the whole list, and shows it only once stored: when storage refuses, the list on screen
   * stays as it was, the user is told, and the answer is false.
   */
  async function save(entries: ServerEntry[]): Promise<boolean> {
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
    await save(withoutEntry(list.value, entry));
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
