import { describe, expect, it, vi } from 'vitest';
import { createMemoryHttp, createMemoryPlatformContext, jsonResponse } from '../platform/memoryPlatform';
import { setupStoreTest } from '../test/mountWithApp';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { useConstructorStore } from '../constructor/useConstructorStore';
import { useDirectQueryStore } from '../direct/useDirectQueryStore';
import { useConnectionStore } from '../servers/useConnectionStore';
import { wireConnectionFollowers } from './connectionWiring';

vi.mock('../history/historyRerun', () => ({ onHostConnected: vi.fn(async () => {}) }));

const root = { version: { distribution: 'opensearch', number: '2.19.6' } };

function setup() {
  const http = createMemoryHttp((req) => (req.url.startsWith('http://down') ? Promise.reject(new Error('Connection refused')) : jsonResponse(200, root)));
  setupStoreTest(createMemoryPlatformContext({ http }));
  wireConnectionFollowers();
  vi.spyOn(useClusterDataStore(), 'loadIndexes').mockResolvedValue();
  const connection = useConnectionStore();
  const constructor = useConstructorStore();
  const direct = useDirectQueryStore();
  const showResults = () => {
    constructor.resultData = { hits: { hits: [{ _id: 'from-before' }] } };
    direct.resultData = { acknowledged: true };
  };
  const shown = () => [constructor.resultData !== undefined, direct.resultData !== null];
  return { connection, showResults, shown };
}

describe('results follow the host they came from', () => {
  it.each<[string, (c: ReturnType<typeof useConnectionStore>) => Promise<unknown>, boolean]>([
    ['a failed connect', (c) => c.connect('down:9200'), false],
    ['a connect without a host', (c) => c.connect(' '), false],
    ['a connect to another host', (c) => c.connect('other:9200'), false],
    ['a reset of the connection', async (c) => c.resetConnectionState(), false],
    ['a reconnect to the same host', (c) => c.connect('es:9200', { force: true }), true],
  ])('%s', async (_name, next, kept) => {
    const { connection, showResults, shown } = setup();
    await connection.connect('es:9200');
    showResults();
    await next(connection);
    expect(shown()).toEqual([kept, kept]);
  });
});
