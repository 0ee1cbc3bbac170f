import { describe, expect, it } from 'vitest';
import { fakeCluster, type FakeClusterOptions } from './exportFakeCluster';
import { hitValues } from './exportLines';
import { createExportReader } from './exportReader';
import type { ExportSearch } from './exportSearch';

const search: ExportSearch = { index: 'export-fake', params: [], query: { query: '{"match_all":{}}' } };

async function readAll(options: FakeClusterOptions, pageSize = 4) {
  const cluster = fakeCluster(options);
  const reader = createExportReader(cluster.send, search, { pageSize, keepAlive: '1m', openSearch: options.kind === 'opensearch2' });
  const ids: string[] = [];
  let failure: string | null = null;
  try {
    for (let page = await reader.next(); page !== null; page = await reader.next()) {
      for (const hit of hitValues(page)) ids.push((hit as { _id: string })._id);
    }
  } catch (error) {
    failure = (error as Error).message;
  }
  await reader.close();
  return { cluster, reader, ids, failure };
}

describe('createExportReader', () => {
  it.each([
    ['a point in time sorted by shard and document', 'elasticsearch', 'pit'],
    ['a scroll on OpenSearch', 'opensearch2', 'scroll'],
    ['a scroll when the cluster has no point in time', 'scrollOnly', 'scroll'],
  ] as const)('reads every document once through %s, and releases the context', async (_, kind, mode) => {
    for (const docs of [0, 3, 8, 10]) {
      const { cluster, reader, ids, failure } = await readAll({ docs, kind });
      expect(failure).toBeNull();
      expect(ids).toEqual(cluster.docs.map((doc) => doc._id));
      expect(reader.total).toBe(docs);
      expect(reader.mode).toBe(mode);
      expect(cluster.open.size).toBe(0);
    }
  });

  it('asks for pages with the newest point-in-time id and the last sort values', async () => {
    const { cluster, ids } = await readAll({ docs: 9, kind: 'elasticsearch' });
    expect(ids).toHaveLength(9);
    // Pages of four, four and one, then the empty page that ends the reading.
    expect(cluster.log).toEqual([
      'POST /export-fake/_pit?keep_alive=1m',
      'POST /_search',
      'POST /_search',
      'POST /_search',
      'POST /_search',
      'DELETE /_pit',
    ]);
  });

  it.each([
    ['a refused page', 'missing'],
    ['a page whose shard lost its context', 'shardFailure'],
  ] as const)('fails with the cluster reason on %s and still releases the context', async (_, dropAs) => {
    for (const kind of ['elasticsearch', 'scrollOnly'] as const) {
      const { cluster, ids, failure } = await readAll({ docs: 20, kind, dropContextAtPage: 3, dropAs });
      expect(ids).toHaveLength(8);
      expect(failure).toMatch(/No search context found for id \[7\]/);
      expect(cluster.open.size).toBe(0);
    }
  });

  it('fails when the pages end before the total the cluster announced', async () => {
    const cluster = fakeCluster({ docs: 10, kind: 'elasticsearch' });
    let pages = 0;
    const reader = createExportReader(
      async (method, path, body) => {
        const answer = await cluster.send(method, path, body);
        // The third page comes back empty although two documents are left.
        if (path === '/_search' && ++pages === 3) return { ...answer, rawText: JSON.stringify({ pit_id: 'p', hits: { hits: [] } }) };
        return answer;
      },
      search,
      { pageSize: 4, keepAlive: '1m', openSearch: false },
    );
    expect((await reader.next())?.places.hits).toHaveLength(4);
    expect((await reader.next())?.places.hits).toHaveLength(4);
    await expect(reader.next()).rejects.toThrow('The cluster gave 8 of the 10 matching documents');
  });

  it('refuses a reply without hits or a hit without sort values instead of reading on', async () => {
    const answers = [
      { status: 200, data: { id: 'p' } },
      { status: 200, data: { hits: { hits: [{ _id: 'a' }] } } },
    ];
    let n = 0;
    const reader = createExportReader(
      async () => {
        const { status, data } = answers[Math.min(n++, answers.length - 1)];
        return { ok: true, status, data, rawText: JSON.stringify(data) };
      },
      search,
      { pageSize: 1, keepAlive: '1m', openSearch: false },
    );
    await expect(reader.next()).rejects.toThrow(/sort values/);
    const bare = createExportReader(async () => ({ ok: true, status: 200, data: { id: 'p', hits: 'x' }, rawText: JSON.stringify({ id: 'p', hits: 'x' }) }), search, {
      pageSize: 1,
      keepAlive: '1m',
      openSearch: false,
    });
    await expect(bare.next()).rejects.toThrow(/list of hits/);
  });
});
