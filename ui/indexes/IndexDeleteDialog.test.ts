import { describe, expect, it } from 'vitest';
import { mountWithApp } from '../test/mountWithApp';
import IndexDeleteDialog from './IndexDeleteDialog.vue';
import type { IndexRow } from './indexRows';

function row(name: string, docs: number | null, storeBytes: number | null): IndexRow {
  return { name, health: 'green', status: 'open', primaries: 1, replicas: 0, docs, deletedDocs: 0, storeBytes, primaryBytes: storeBytes, created: null, aliases: [], dataStream: null };
}

async function typed(rows: IndexRow[], text: string) {
  const { wrapper } = mountWithApp(IndexDeleteDialog, { props: { rows } });
  await wrapper.find('[data-testid="confirm-typed-input"]').setValue(text);
  const ok = wrapper.find('[data-testid="confirm-typed-ok"]');
  const enabled = !(ok.element as HTMLButtonElement).disabled;
  await ok.trigger('click');
  await wrapper.find('[data-testid="confirm-typed-input"]').trigger('keydown', { key: 'Enter' });
  return { wrapper, enabled, confirmed: wrapper.emitted('confirm') ?? [] };
}

describe('IndexDeleteDialog', () => {
  const one = [row('logs-1', 1234, 2048)];
  const two = [row('logs-1', 1000, 1024), row('logs-2', 5, null)];

  it.each([
    [one, 'logs-1', true],
    [one, 'logs-1 ', false],
    [one, 'LOGS-1', false],
    [one, 'logs-*', false],
    [one, '', false],
    [two, '2', true],
    [two, 'logs-1', false],
    [two, '02', false],
  ])('with %# typed %j the button is enabled: %s, and a click or Enter confirms only then', async (rows, text, expected) => {
    const { enabled, confirmed } = await typed(rows, text);
    expect(enabled).toBe(expected);
    expect(confirmed).toEqual(expected ? [[rows.map((r) => r.name)], [rows.map((r) => r.name)]] : []);
  });

  it('shows the documents and size of one index, and the list and totals of several', async () => {
    const single = (await typed(one, '')).wrapper.text();
    expect(single).toContain('logs-1');
    expect(single).toContain('1,234 documents, 2.0 KB');
    const several = (await typed(two, '')).wrapper;
    expect(several.text()).toContain('2 indexes will be deleted, in total 1,005 documents, 1.0 KB');
    expect(several.findAll('[data-testid="index-delete-list"] li').map((li) => li.findAll('span').map((span) => span.text()))).toEqual([
      ['logs-1', '1,000 · 1.0 KB'],
      ['logs-2', '5'],
    ]);
  });
});
