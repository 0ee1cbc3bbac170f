// The body of a create-index request: the person's settings and mappings text with the form's
// shard and replica counts written into it. The change is made to the text, so everything else
// in it reaches the cluster exactly as written.
import { jsonOutline, type JsonMember, type JsonNode } from '../composables/jsonOutline';

/** Counts from the form, as whole-number texts; null where the form leaves the setting to the body. */
export interface IndexCounts {
  shards: string | null;
  replicas: string | null;
}

/** The keys a count may be written under, in `settings` and in `settings.index`. */
const SETTING_KEYS = {
  shards: { settings: ['number_of_shards', 'index.number_of_shards'], index: ['number_of_shards'] },
  replicas: { settings: ['number_of_replicas', 'index.number_of_replicas'], index: ['number_of_replicas'] },
} as const;

const isObject = (node: JsonNode) => node.members !== null;

/**
 * The text of an object with some members left out, the values of others replaced and new ones
 * appended; what lies between the members it keeps stays as written.
 */
function objectText(text: string, node: JsonNode, keep: (m: JsonMember) => boolean, valueText: (m: JsonMember) => string, appended: string[]): string {
  const members = node.members!;
  if (members.length === 0) return appended.length === 0 ? text.slice(node.start, node.end) : `{${appended.join(',')}}`;
  const pieces = [text.slice(node.start, members[0].start)];
  let first = true;
  members.forEach((m, i) => {
    if (!keep(m)) return;
    if (!first) pieces.push(text.slice(members[i - 1].value.end, m.start));
    pieces.push(text.slice(m.start, m.value.start), valueText(m));
    first = false;
  });
  for (const member of appended) {
    pieces.push(first ? member : `,${member}`);
    first = false;
  }
  pieces.push(text.slice(members[members.length - 1].value.end, node.end));
  return pieces.join('');
}

/**
 * The body with the counts written as `settings.index.number_of_shards` / `number_of_replicas`,
 * in place of the same settings anywhere they may be written in it (in either spelling, in every
 * `settings` when the key is repeated). Null when the body is not a JSON object, or when a count
 * is given and a `settings` or its `index` is not an object. Undefined for no body at all.
 */
export function createIndexBody(body: string, counts: IndexCounts): string | null | undefined {
  const given = (['shards', 'replicas'] as const).filter((name) => counts[name] !== null);
  const newIndexMembers = given.map((name) => `"${SETTING_KEYS[name].index[0]}":${counts[name]}`);

  if (body.trim() === '') return given.length === 0 ? undefined : `{"settings":{"index":{${newIndexMembers.join(',')}}}}`;
  const root = jsonOutline(body);
  if (root === null || !isObject(root)) return null;
  if (given.length === 0) return body;

  const replacedSettingsKeys = new Set<string>(given.flatMap((name) => SETTING_KEYS[name].settings));
  const replacedIndexKeys = new Set<string>(given.flatMap((name) => SETTING_KEYS[name].index));
  const settingsMembers = root.members!.filter((m) => m.key === 'settings');
  if (settingsMembers.some((m) => !isObject(m.value))) return null;
  const indexMembers = settingsMembers.flatMap((s) => s.value.members!.filter((m) => m.key === 'index'));
  if (indexMembers.some((m) => !isObject(m.value))) return null;

  // The counts go into the last `index` of the last `settings`: where a parse would look last.
  const lastSettings = settingsMembers.at(-1);
  const target = lastSettings?.value.members!.filter((m) => m.key === 'index').at(-1);

  const indexText = (m: JsonMember) =>
    objectText(body, m.value, (inner) => !replacedIndexKeys.has(inner.key), (inner) => body.slice(inner.value.start, inner.value.end), m === target ? newIndexMembers : []);
  const settingsText = (m: JsonMember) =>
    objectText(
      body,
      m.value,
      (inner) => !replacedSettingsKeys.has(inner.key),
      (inner) => (inner.key === 'index' ? indexText(inner) : body.slice(inner.value.start, inner.value.end)),
      m === lastSettings && target === undefined ? [`"index":{${newIndexMembers.join(',')}}`] : [],
    );
  const rootText = objectText(
    body,
    root,
    () => true,
    (m) => (m.key === 'settings' ? settingsText(m) : body.slice(m.value.start, m.value.end)),
    lastSettings === undefined ? [`"settings":{"index":{${newIndexMembers.join(',')}}}`] : [],
  );
  return body.slice(0, root.start) + rootText + body.slice(root.end);
}
