import { describe, expect, it } from 'vitest';
import { clampMonitoringInterval } from './monitoringInterval';
import { makeParamTemplate, readUserTemplates } from './paramTemplates';

describe('reading stored templates', () => {
  it('drops malformed templates and rows, and fills defaults', () => {
    const templates = readUserTemplates(
      [
        { id: 5, name: '  mine ', group: 'default', statsParams: [
          { id: 1, name: 'a', type: 'chart', enabled: 0, min: '0', max: { x: 1 }, color: 7, group: 'g' },
          { name: 'b', type: 'graphic', enabled: 'no' },
          'junk',
        ] },
        { id: 6, name: '   ' },
        { name: 'no rows', statsParams: 'x' },
        42,
      ],
      1000,
    );
    expect(templates).toEqual([
      {
        id: 5,
        name: 'mine',
        group: 'my',
        statsParams: [
          { id: 1, name: 'a', type: 'lastValue', enabled: false, min: '0', max: null, color: null, group: 'g' },
          { id: 1000, name: 'b', type: 'graphic', enabled: true, min: null, max: null, color: null },
        ],
      },
      { id: 1000, name: 'no rows', group: 'my', statsParams: [] },
    ]);
    expect(readUserTemplates({ not: 'an array' })).toEqual([]);
  });

  it('gives every template and every row of a template an id of its own', () => {
    const row = (id?: unknown) => ({ id, name: 'x' });
    const templates = readUserTemplates(
      [
        { name: 'a', statsParams: [row(), row(), row(1001), row(1001), row(5)] },
        { name: 'b', statsParams: [row()] },
        { id: 1000, name: 'c' },
        { id: 7, name: 'd' },
        { id: 7, name: 'e' },
        { id: 'seven', name: 'f' },
      ],
      1000,
    );
    expect(templates.map((t) => [t.name, t.id])).toEqual([
      ['a', 1001],
      ['b', 1002],
      ['c', 1000],
      ['d', 7],
      ['e', 1003],
      ['f', 1004],
    ]);
    expect(templates[0].statsParams.map((r) => r.id)).toEqual([1000, 1002, 1001, 1003, 5]);
    expect(templates[1].statsParams.map((r) => r.id)).toEqual([1000]);
  });

  it('makes templates whose rows are copies', () => {
    const rows = [{ id: 1, name: 'a', type: 'graphic' as const, enabled: true, min: null, max: null }];
    const template = makeParamTemplate(' t ', rows, 9);
    rows[0].name = 'changed';
    expect(template).toEqual({ id: 9, name: 't', group: 'my', statsParams: [{ ...rows[0], name: 'a' }] });
  });
});

describe('clampMonitoringInterval', () => {
  it.each([
    ['0', 3],
    ['-5', 3],
    ['99999', 3600],
    ['7s', 7],
    [' 12', 12],
    ['2.5', 2],
    [2.5, 2.5],
    [0.5, 3],
    [null, 3],
    [undefined, 3],
    ['', 3],
    [NaN, 3],
    [Infinity, 3600],
    [{}, 3],
  ])('%j gives %j', (value, expected) => {
    expect(clampMonitoringInterval(value)).toBe(expected);
  });
});
