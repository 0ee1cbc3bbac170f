import { describe, expect, it } from 'vitest';
import { createMemoryDownloadsFiles } from '../platform/downloadsFiles';
import { fakeCluster } from './exportFakeCluster';
import { csvHead, csvLines, ndjsonLines } from './exportLines';
import { createExportReader } from './exportReader';
import { ExportFailure, createExportFile, plainSink, runExport, type ExportSink } from './exportRun';

const search = { index: 'export-fake', params: [], query: {} };

async function exportTo(options: Parameters<typeof fakeCluster>[0], setup: { failAppendAfter?: number; abortAtDoc?: number } = {}) {
  const cluster = fakeCluster(options);
  const downloads = createMemoryDownloadsFiles();
  downloads.failAppendAfter = setup.failAppendAfter ?? Infinity;
  const file = (await downloads.create('out.ndjson', false))!;
  const controller = new AbortController();
  const progress: number[] = [];
  const reader = createExportReader(cluster.send, search, { pageSize: 4, keepAlive: '1m', openSearch: false });
  let outcome: number | ExportFailure;
  try {
    outcome = await runExport({
      reader,
      sink: plainSink(file),
      encode: ndjsonLines,
      onProgress: (written) => {
        progress.push(written);
        if (setup.abortAtDoc !== undefined && written >= setup.abortAtDoc) controller.abort();
      },
      signal: controller.signal,
    });
  } catch (error) {
    outcome = error as ExportFailure;
  }
  const lines = downloads.text('out.ndjson').split('\n').filter(Boolean);
  return { cluster, outcome, progress, lines, file: downloads.files.get('out.ndjson')! };
}

describe('runExport', () => {
  it('writes every hit as one NDJSON line with its index, id and source', async () => {
    const { cluster, outcome, progress, lines, file } = await exportTo({ docs: 10, kind: 'elasticsearch' });
    expect(outcome).toBe(10);
    expect(lines.map((line) => JSON.parse(line))).toEqual(cluster.docs);
    expect(progress.at(-1)).toBe(10);
    expect(file.open).toBe(false);
    expect(cluster.open.size).toBe(0);
  });

  it.each([
    ['the cluster drops the context', { docs: 20, kind: 'elasticsearch', dropContextAtPage: 3, dropAs: 'missing' }, {}, 'read', 8],
    ['a write fails', { docs: 20, kind: 'elasticsearch' }, { failAppendAfter: 1 }, 'write', 4],
    ['the person cancels', { docs: 20, kind: 'scrollOnly' }, { abortAtDoc: 4 }, 'read', 4],
  ] as const)('when %s, it stops, keeps the lines written and releases the context', async (_, options, setup, stage, kept) => {
    const { cluster, outcome, lines, file } = await exportTo(options, setup);
    expect(outcome).toBeInstanceOf(ExportFailure);
    expect((outcome as ExportFailure).stage).toBe(stage);
    expect((outcome as ExportFailure).written).toBe(kept);
    expect(lines.map((line) => JSON.parse(line)._id)).toEqual(cluster.docs.slice(0, kept).map((doc) => doc._id));
    expect(file.open).toBe(false);
    expect(cluster.open.size).toBe(0);
  });

  it('reads the next page while the previous one is written, with one read and one write at most', async () => {
    const cluster = fakeCluster({ docs: 16, kind: 'elasticsearch' });
    let reads = 0;
    let writes = 0;
    let overlapped = false;
    const events: string[] = [];
    const reader = createExportReader(
      async (...args) => {
        reads++;
        if (writes > 0) overlapped = true;
        events.push(`read ${reads} ${writes}`);
        const answer = await cluster.send(...args);
        reads--;
        return answer;
      },
      search,
      { pageSize: 4, keepAlive: '1m', openSearch: false },
    );
    const sink: ExportSink = {
      async write() {
        writes++;
        expect(writes).toBe(1);
        await new Promise((resolve) => setTimeout(resolve, 5));
        writes--;
      },
      async close() {},
    };
    const written = await runExport({ reader, sink, encode: ndjsonLines, onProgress: () => {}, signal: new AbortController().signal });
    expect(written).toBe(16);
    expect(overlapped).toBe(true);
    expect(events.every((event) => !event.startsWith('read 2'))).toBe(true);
  });
});

describe('createExportFile', () => {
  it('replaces an existing file only after a yes', async () => {
    const downloads = createMemoryDownloadsFiles();
    const earlier = (await downloads.create('hits.ndjson', false))!;
    await earlier.append(new TextEncoder().encode('earlier\n'));
    const questions: string[] = [];
    const answer = (yes: boolean) => async () => (questions.push('asked'), yes);

    expect(await createExportFile(downloads, 'hits.ndjson', answer(false))).toBeNull();
    expect(downloads.text('hits.ndjson')).toBe('earlier\n');
    const replaced = await createExportFile(downloads, 'hits.ndjson', answer(true));
    expect(replaced?.path).toBe('/home/user/Downloads/hits.ndjson');
    expect(downloads.text('hits.ndjson')).toBe('');
    expect(await createExportFile(downloads, 'new.ndjson', answer(false))).not.toBeNull();
    expect(questions).toEqual(['asked', 'asked']);
  });
});

describe('CSV lines', () => {
  it('writes a header once, then the table cells of each hit quoted and guarded against formulas', () => {
    const columns = ['a', 'nested.b', 'list'];
    const hits = [
      { _id: '1', _source: { a: 'x, "y"\nz', nested: { b: '=SUM(A1)' }, list: [1, 2] } },
      { _id: '2', _source: { a: 'ü', list: [{ deep: true }] } },
    ];
    expect(csvHead(columns)).toBe('\uFEFF"_id","_score","a","nested.b","list"\n');
    expect(csvLines(hits, columns)).toBe(
      ['"1","","x, ""y""\nz","\'=SUM(A1)","1, 2"', '"2","","ü","","[{""deep"":true}]"'].join('\n') + '\n',
    );
    expect(csvLines([], columns)).toBe('');
  });
});
