// The two compare slots, kept in storage so a comparison survives a restart.
import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { getPlatformContext } from '../platform/platformContext';
import { STORAGE_KEEPS_AT_MOST_BYTES } from '../platform/keyValueStorage';
import { persistedValue } from '../platform/persistedValue';
import { STORAGE_KEYS } from '../platform/storageKeys';
import { translate } from '../i18n/translate';
import { useConnectionStore } from '../servers/useConnectionStore';
import { useServersStore } from '../servers/useServersStore';
import { compactJsonLengthAtLeast } from './compactJsonLength';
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

// A side that storage refuses says so in its own panel, so no general notice is needed.
const storedSlots = persistedValue(STORAGE_KEYS.jsonCompare, readCompareSlots, 'compare', { announceFailures: false });
const readStored = () => storedSlots.load();

export const useJsonCompareStore = defineStore('jsonCompare', () => {
  // Documents can be large; they are replaced whole, never changed in place.
  const left = shallowRef<CompareSlot | null>(null);
  const right = shallowRef<CompareSlot | null>(null);
  const mode = ref<CompareMode>('diff');
  const loading = ref(false);

  /** Sides whose last change storage refused: they hold until the app closes and reading storage keeps them. */
  const unsaved = ref<Record<CompareSide, boolean>>({ left: false, right: false });

  const canCompare = computed(() => left.value !== null && right.value !== null);
  // Once the slots are known here they are the truth: a slot whose write failed stays in use.
  let known = false;
  /**
   * Sides holding a document that storage cannot keep whatever else it holds: while one is shown,
   * a write of the slots would only be refused, so it is not made (making 10 MB into text takes
   * longer than parsing it).
   */
  const tooLarge: Record<CompareSide, boolean> = { left: false, right: false };

  function take(slots: StoredCompareSlots) {
    known = true;
    left.value = slots.left;
    right.value = slots.right;
  }

  async function load() {
    loading.value = true;
    try {
      const stored = await readStored();
      if (!unsaved.value.left) tooLarge.left = false;
      if (!unsaved.value.right) tooLarge.right = false;
      take({
        left: unsaved.value.left ? left.value : stored.left,
        right: unsaved.value.right ? right.value : stored.right,
      });
    } finally {
      loading.value = false;
    }
  }

  async function writeSide(side: CompareSide, slot: CompareSlot | null, slotTooLarge = false) {
    const current: StoredCompareSlots = known ? { left: left.value, right: right.value } : await readStored();
    const next: StoredCompareSlots = { ...current, [side]: slot };
    tooLarge[side] = slotTooLarge;
    // Storage is limited (a few MB): a very large document is compared now but not kept for
    // the next start, rather than being dropped without a word.
    let saved = false;
    if (tooLarge.left || tooLarge.right) console.warn('[compare] a document larger than storage keeps is shown; the slots are not stored');
    else saved = await storedSlots.save(next);
    if (saved) unsaved.value = { left: false, right: false };
    else unsaved.value = { ...unsaved.value, [side]: true };
    take(next);
  }

  async function setFromHit(side: CompareSide, hit: unknown) {
    const { host, alias } = await currentOrigin();
    await writeSide(side, makeCompareSlot(host, alias, hit));
  }

  /** `text` is the JSON text `value` was parsed from, when there is one. */
  async function setFromManual(side: CompareSide, value: unknown, text?: string) {
    const slotTooLarge =
      text !== undefined &&
      text.length > STORAGE_KEEPS_AT_MOST_BYTES &&
      compactJsonLengthAtLeast(text, STORAGE_KEEPS_AT_MOST_BYTES) > STORAGE_KEEPS_AT_MOST_BYTES;
    await writeSide(side, makeCompareSlot(MANUAL_HOST, null, value), slotTooLarge);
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
    unsaved.value = { left: false, right: false };
    tooLarge.left = false;
    tooLarge.right = false;
    take({ left: null, right: null });
    return true;
  }

  function setMode(next: CompareMode) {
    mode.value = next;
  }

  return { left, right, mode, loading, unsaved, canCompare, load, setFromHit, setFromManual, clearSide, clearAll, setMode };
});
