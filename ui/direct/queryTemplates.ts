// Built-in and user templates of the direct request, and the reading of stored user templates.
import { emptyDirectRequest, readDirectRequest, type DirectRequest } from './directRequest';
import type { MessageKey, TranslateKey } from '../i18n/messageKeys';

export interface QueryTemplate {
  id: number;
  name: string;
  group: 'default' | 'my';
  query: DirectRequest;
}

const pretty = (value: unknown) => JSON.stringify(value, null, 2);
const variables = (...names: string[]) => names.map((name) => ({ name, value: '' }));
const aliasBody = (action: 'add' | 'remove') => pretty({ actions: [{ [action]: { index: '<index>', alias: '<alias>' } }] });

function builtin(id: number, name: string, method: string, url: string, body: string, names: string[]): QueryTemplate {
  const query: DirectRequest = {
    ...emptyDirectRequest(),
    direct_query_type: method,
    direct_url: url,
    direct_query: body,
    direct_query_variables: variables(...names),
  };
  return { id, name, group: 'default', query };
}

/** A fresh copy of the five built-in templates. */
export function builtinTemplates(): QueryTemplate[] {
  return [
    builtin(0, 'Search', 'POST', '<index>/_search', pretty({ query: { match_all: {} }, size: 10 }), ['index']),
    builtin(1, 'Create Index', 'PUT', '<new_index>', '', ['new_index']),
    builtin(2, 'Delete Index', 'DELETE', '<index>', '', ['index']),
    builtin(3, 'Add Alias', 'POST', '_aliases', aliasBody('add'), ['index', 'alias']),
    builtin(4, 'Delete Alias', 'POST', '_aliases', aliasBody('remove'), ['index', 'alias']),
  ];
}

/** Message keys of the built-in templates' display names, by id. */
const BUILTIN_TEMPLATE_LABEL_KEYS: Readonly<Record<number, MessageKey>> = {
  0: 'direct.templateBuiltin.search',
  1: 'direct.templateBuiltin.createIndex',
  2: 'direct.templateBuiltin.deleteIndex',
  3: 'direct.templateBuiltin.addAlias',
  4: 'direct.templateBuiltin.deleteAlias',
};

/** A built-in template's display name in the current language; its stored name when it has no message. */
export function builtinTemplateLabel(template: Pick<QueryTemplate, 'id' | 'name'>, t: TranslateKey): string {
  const key = Object.hasOwn(BUILTIN_TEMPLATE_LABEL_KEYS, template.id) ? BUILTIN_TEMPLATE_LABEL_KEYS[template.id] : null;
  return key ? t(key) : template.name;
}

/** A stored user template, or none when it has no usable name. */
export function sanitizeUserTemplate(raw: unknown, now: () => number = Date.now): QueryTemplate | null {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const record = raw as Record<string, unknown>;
  const name = typeof record.name === 'string' ? record.name.trim() : '';
  if (!name) return null;
  const id = typeof record.id === 'number' && Number.isFinite(record.id) ? record.id : now();
  return { id, name, group: 'my', query: readDirectRequest(record.query) };
}

/** The stored list, keeping the elements that read as templates, in order. */
export function readUserTemplates(stored: unknown, now: () => number = Date.now): QueryTemplate[] {
  if (!Array.isArray(stored)) return [];
  const result: QueryTemplate[] = [];
  for (const raw of stored) {
    const template = sanitizeUserTemplate(raw, now);
    if (template) result.push(template);
  }
  return result;
}
