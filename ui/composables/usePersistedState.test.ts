import { describe, expect, it, vi } from 'vitest';
import { createMemoryPlatformContext, createMemoryStorage } from '../platform/memoryPlatform';
import { onStorageWriteFailed } from '../platform/persistedValue';
import { setupStoreTest } from '../test/mountWithApp';
import { usePersistedState } from './usePersistedState';

const readCount = (raw: unknown) => (typeof raw === 'number' && raw > 0 ? raw : 1);

describe('usePersistedState', () => {
  it('reads through the sanitiser, lets a choice made during the read win, and reports a refused write', async () => {
    const storage = createMemoryStorage({ n: -4 });
    setupStoreTest(createMemoryPlatformContext({ storage }));
    const state = usePersistedState('n', readCount, 'test');
    await state.load();
    expect(state.value.value).toBe(1);

    storage.texts.set('n', '7');
    const loading = state.load();
    await state.set(3);
    await loading;
    expect(state.value.value).toBe(3);

    const failures: string[] = [];
    const stop = onStorageWriteFailed((key) => failures.push(key));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    storage.set = () => Promise.reject(new Error('full'));
    expect(await state.set(2)).toBe(false);
    expect([state.value.value, failures, storage.texts.get('n')]).toEqual([2, ['n'], '3']);
    stop();
    vi.restoreAllMocks();
  });
});
