// The two compare slots, kept in storage so a comparison survives a restart.
import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { getPlatformContext } from '../platform/platformContext';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { translate } from '../i18n/translate';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useServersStore } from '../servers/useServersStore';
import {
  MANUAL_HOST,
  makeCompareSlot,
  readCompareSlots,
  type CompareMode,
  type CompareSide,
  type CompareSlot,
  type StoredCompareSlots,
} from './jsonCompare';

/** Host text and saved-server name of the connection a hit came from. */
async function currentOrigin(): Promise<{ host: string; alias: string | null }> {
  const servers = useServersStore();
  if (servers.list.length === 0) {
    try {
      await servers.load();
    } catch (err) {
      console.warn('[compare] saved servers could not be read', err);
    }
  }
  const host = useConnectionStore().host.trim();
  const alias = typeof servers.currentAlias === 'string' ? servers.currentAlias.trim() : '';
  return { host, alias: alias === '' ? null : alias };
}

async function readStored(): Promise<StoredCompareSlots> {
  try {
    return readCompareSlots(await getPlatformContext().storage.get(STORAGE_KEYS.jsonCompare));
  } catch (err) {
    console.warn('[compare] stored slots could not be read', err);
    return { left: null, right: null };
  }
}

export const useJsonCompareStore = defineStore('jsonCompare', () => {
  // Documents can be large; they are replaced whole, never changed in place.
  const left = shallowRef<CompareSlot | null>(null);
  const right = shallowRef<CompareSlot | null>(null);
  const mode = ref<CompareMode>('diff');
  const loading = ref(false);

  const canCompare = computed(() => left.value !== null && right.value !== null);

  function take(slots: StoredCompareSlots) {
    left.value = slots.left;
    right.value = slots.right;
  }

  async function load() {
    loading.value = true;
    try {
      take(await readStored());
    } finally {
      loading.value = false;
    }
  }

  async function writeSide(side: CompareSide, slot: CompareSlot | null) {
    const stored = await readStored();
    const next: StoredCompareSlots = { ...stored, [side]: slot };
    await getPlatformContext().storage.set(STORAGE_KEYS.jsonCompare, next);
    take(next);
  }

  async function setFromHit(side: CompareSide, hit: unknown) {
    const { host, alias } = await currentOrigin();
    await writeSide(side, makeCompareSlot(host, alias, hit));
  }

  async function setFromManual(side: CompareSide, value: unknown) {
    await writeSide(side, makeCompareSlot(MANUAL_HOST, null, value));
  }

  async function clearSide(side: CompareSide) {
    await writeSide(side, null);
  }

  async function clearAll(): Promise<boolean> {
    const ok = await getPlatformContext().platform.confirm(
      translate('compare.confirmClear'),
      translate('common.confirmTitle'),
    );
    if (!ok) return false;
    await getPlatformContext().storage.remove(STORAGE_KEYS.jsonCompare);
    take({ left: null, right: null });
    return true;
  }

  function setMode(next: CompareMode) {
    mode.value = next;
  }

  return { left, right, mode, loading, canCompare, load, setFromHit, setFromManual, clearSide, clearAll, setMode };
});
