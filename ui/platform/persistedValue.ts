// One stored value: read back through a sanitising reader, written whole. A failed read falls back
// and warns; a failed write warns and is announced to whoever listens (the shell tells the user).
import { getPlatformContext } from './platformContext';

export type StorageWriteFailureListener = (key: string, error: unknown) => void;

const writeFailureListeners = new Set<StorageWriteFailureListener>();

/** Registers a listener for failed storage writes; returns its removal. */
export function onStorageWriteFailed(listener: StorageWriteFailureListener): () => void {
  writeFailureListeners.add(listener);
  return () => writeFailureListeners.delete(listener);
}

/** Warns under the tag and tells every listener that `key` could not be written. */
export function reportStorageWriteFailure(tag: string, key: string, error: unknown): void {
  console.warn(`[${tag}] "${key}" could not be stored`, error);
  for (const listener of writeFailureListeners) {
    try {
      listener(key, error);
    } catch (err) {
      console.warn('[storage] a write-failure listener failed', err);
    }
  }
}

export interface PersistedValue<T> {
  /** The stored value through the reader; the reader's answer for null when reading fails. */
  load(): Promise<T>;
  /** Writes the whole value; false (reported) when storage refuses. */
  save(value: T): Promise<boolean>;
}

export interface PersistedValueOptions {
  /** False when the caller tells the user about a failed write itself; the failure is still logged. */
  announceFailures?: boolean;
  /** Hands a failed write's error to a caller that tells the user itself (instead of announcing it). */
  onWriteFailed?: (error: unknown) => void;
}

export function persistedValue<T>(
  key: string,
  read: (raw: unknown) => T,
  tag: string,
  options: PersistedValueOptions = {},
): PersistedValue<T> {
  return {
    async load() {
      try {
        return read(await getPlatformContext().storage.get(key));
      } catch (error) {
        console.warn(`[${tag}] stored "${key}" could not be read`, error);
        return read(null);
      }
    },
    async save(value) {
      try {
        await getPlatformContext().storage.set(key, value);
        return true;
      } catch (error) {
        if (options.onWriteFailed) {
          console.warn(`[${tag}] "${key}" could not be stored`, error);
          options.onWriteFailed(error);
        } else if (options.announceFailures === false) {
          console.warn(`[${tag}] "${key}" could not be stored`, error);
        } else {
          reportStorageWriteFailure(tag, key, error);
        }
        return false;
      }
    },
  };
}
