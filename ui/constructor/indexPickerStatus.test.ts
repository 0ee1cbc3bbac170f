import { describe, expect, it } from 'vitest';
import { indexPickerStatus, showIndexRow, type IndexPickerState } from './indexPickerStatus';

const base: IndexPickerState = {
  host: 'http://127.0.0.1:9200',
  indexesErrorKey: null,
  indexesErrorDetail: null,
  indexSelected: false,
  loadingIndexes: false,
  catalogLoaded: true,
  indexCount: 3,
  connectionStatus: 'connected',
};

describe('index picker status line and row', () => {
  it.each<[string, Partial<IndexPickerState>, unknown, boolean]>([
    ['no host', { host: ' ', indexSelected: true }, { key: 'constructor.setHostHint' }, false],
    ['a catalog error with detail', { indexesErrorKey: 'constructor.indexesLoadFailed', indexesErrorDetail: 'HTTP 403', indexSelected: true }, { text: 'HTTP 403' }, false],
    ['a catalog error without detail', { indexesErrorKey: 'constructor.indexesLoadFailed' }, { key: 'constructor.indexesLoadFailed' }, false],
    ['an index entered while loading', { indexSelected: true, loadingIndexes: true, catalogLoaded: false }, null, true],
    ['the first load', { loadingIndexes: true, catalogLoaded: false }, { key: 'constructor.loadingIndexes' }, false],
    ['a loaded catalog', {}, null, true],
    ['a loaded empty catalog', { indexCount: 0 }, { key: 'constructor.noIndexes' }, false],
    ['connecting before any load', { catalogLoaded: false, connectionStatus: 'connecting' }, { key: 'constructor.loadingIndexes' }, false],
    ['not connected', { catalogLoaded: false, connectionStatus: 'error', connectionErrorKey: 'connection.notConnected' }, { key: 'constructor.clickConnectHint' }, false],
    ['refused credentials', { catalogLoaded: false, connectionStatus: 'error', connectionErrorKey: 'connection.authFailed' }, { key: 'connection.openLockHint' }, false],
  ])('%s', (_name, extra, line, row) => {
    const state = { ...base, ...extra };
    expect(indexPickerStatus(state)).toEqual(line);
    expect(showIndexRow(state)).toBe(row);
  });
});
