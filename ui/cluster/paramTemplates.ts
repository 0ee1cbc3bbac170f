// Monitoring templates: which node metrics are shown, as text or as charts, and how they are stored.
import { isPlainObject } from './jsonShape';

export type StatParamType = 'lastValue' | 'graphic';
export type StatBound = number | string | null;

export interface StatParam {
  id: number;
  name: string;
  type: StatParamType;
  enabled: boolean | number;
  min: StatBound;
  max: StatBound;
  color?: string | null;
  group?: string;
}

export interface ParamTemplate {
  id: number;
  name: string;
  group: 'default' | 'my';
  statsParams: StatParam[];
}

export const DEFAULT_CHART_COLOR = '#e8b84a';

function builtInRow(id: number, name: string, extra: Partial<StatParam> = {}): StatParam {
  return { id, name, type: 'graphic', enabled: true, min: null, max: null, ...extra };
}

/** The built-in template list; always present, never stored. Each call gives fresh records. */
export function defaultParamTemplates(): ParamTemplate[] {
  return [
    {
      id: 1,
      name: 'default',
      group: 'default',
      statsParams: [
        builtInRow(10, 'os.cpu.percent'),
        builtInRow(20, 'os.mem.used_percent', { min: 0, max: 100, color: DEFAULT_CHART_COLOR }),
        builtInRow(30, 'os.swap.free_in_bytes', { color: DEFAULT_CHART_COLOR }),
        builtInRow(40, 'jvm.mem.heap_used_percent', { min: 0, max: 100 }),
      ],
    },
  ];
}

export function newStatParam(now: number = Date.now()): StatParam {
  return { id: now, name: '', type: 'lastValue', enabled: true, min: null, max: null };
}

export function isStatParamEnabled(row: Pick<StatParam, 'enabled'>): boolean {
  return row.enabled === true || row.enabled === 1;
}

/** Shallow copies of the rows, so edits do not reach the template until it is saved. */
export function copyStatParams(rows: readonly StatParam[]): StatParam[] {
  return rows.map((row) => ({ ...row }));
}

export function makeParamTemplate(name: string, rows: readonly StatParam[], id: number | null = null): ParamTemplate {
  return { id: id ?? Date.now(), name: name.trim(), group: 'my', statsParams: copyStatParams(rows) };
}

function storedBound(value: unknown): StatBound {
  return typeof value === 'number' || typeof value === 'string' ? value : null;
}

export function sanitizeStatParam(value: unknown, now: number = Date.now()): StatParam | null {
  if (!isPlainObject(value)) return null;
  const row: StatParam = {
    id: typeof value.id === 'number' && Number.isFinite(value.id) ? value.id : now,
    name: typeof value.name === 'string' ? value.name : '',
    type: value.type === 'graphic' ? 'graphic' : 'lastValue',
    enabled: !(value.enabled === false || value.enabled === 0),
    min: storedBound(value.min),
    max: storedBound(value.max),
    color: typeof value.color === 'string' ? value.color : null,
  };
  if (typeof value.group === 'string') row.group = value.group;
  return row;
}

export function sanitizeParamTemplate(value: unknown, now: number = Date.now()): ParamTemplate | null {
  if (!isPlainObject(value) || typeof value.name !== 'string' || value.name.trim() === '') return null;
  const rows = Array.isArray(value.statsParams) ? value.statsParams : [];
  return {
    id: typeof value.id === 'number' && Number.isFinite(value.id) ? value.id : now,
    name: value.name.trim(),
    group: 'my',
    statsParams: rows.map((row) => sanitizeStatParam(row, now)).filter((row): row is StatParam => row !== null),
  };
}

/** The user's templates from their stored value; anything but an array gives none. */
export function readUserTemplates(stored: unknown, now: number = Date.now()): ParamTemplate[] {
  if (!Array.isArray(stored)) return [];
  return stored.map((t) => sanitizeParamTemplate(t, now)).filter((t): t is ParamTemplate => t !== null);
}
