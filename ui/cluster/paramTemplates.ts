// Monitoring templates: which node metrics are shown, as text or as charts, and how they are stored.
import type { TranslateKey } from '../i18n/messageKeys';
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

/** The same template: templates are told apart by group and id, not by the record that holds them. */
export function isSameTemplate(a: Pick<ParamTemplate, 'group' | 'id'> | null, b: Pick<ParamTemplate, 'group' | 'id'> | null): boolean {
  return a !== null && b !== null && a.group === b.group && a.id === b.id;
}

/** The name a template is shown with: the built-in one's name is a word of the app's language. */
export function templateLabel(template: Pick<ParamTemplate, 'group' | 'name'>, t: TranslateKey): string {
  return template.group === 'default' ? t('cluster.defaultTemplateName') : template.name;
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

function storedId(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The first id from `now` on that is not taken. */
export function freshId(taken: ReadonlySet<number>, now: number = Date.now()): number {
  let id = now;
  while (taken.has(id)) id += 1;
  return id;
}

/**
 * One id per element, each different: a stored id stays with its first holder; a missing or repeated
 * one gets a fresh id counted from `now`. Views and deletes tell elements apart by id, so two with one
 * id would share a hint list or go together.
 */
function distinctIds(stored: readonly (number | null)[], now: number): number[] {
  const taken = new Set<number>();
  const kept = stored.map((id) => {
    if (id === null || taken.has(id)) return null;
    taken.add(id);
    return id;
  });
  return kept.map((id) => {
    if (id !== null) return id;
    const fresh = freshId(taken, now);
    taken.add(fresh);
    return fresh;
  });
}

/** A record as read from storage, before ids are made distinct: `id` is null when none was stored. */
type WithStoredId<T extends { id: number }> = Omit<T, 'id'> & { id: number | null };

/** A stored row, or null when it is not an object. */
function readStatParam(value: unknown): WithStoredId<StatParam> | null {
  if (!isPlainObject(value)) return null;
  const row: WithStoredId<StatParam> = {
    id: storedId(value.id),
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

function withDistinctIds<T extends { id: number }>(items: WithStoredId<T>[], now: number): T[] {
  const ids = distinctIds(items.map((item) => item.id), now);
  return items.map((item, at) => ({ ...item, id: ids[at] }) as T);
}

/** A stored template, or null when it is not an object or has no usable name. */
function readParamTemplate(value: unknown, now: number): WithStoredId<ParamTemplate> | null {
  if (!isPlainObject(value) || typeof value.name !== 'string' || value.name.trim() === '') return null;
  const rows = (Array.isArray(value.statsParams) ? value.statsParams : [])
    .map(readStatParam)
    .filter((row) => row !== null);
  return { id: storedId(value.id), name: value.name.trim(), group: 'my', statsParams: withDistinctIds<StatParam>(rows, now) };
}

/** The user's templates from their stored value; anything but an array gives none. Ids come out distinct. */
export function readUserTemplates(stored: unknown, now: number = Date.now()): ParamTemplate[] {
  if (!Array.isArray(stored)) return [];
  const templates = stored
    .map((t) => readParamTemplate(t, now))
    .filter((t) => t !== null);
  return withDistinctIds<ParamTemplate>(templates, now);
}
