// Small readers for JSON of unknown shape, as clusters and storage hand it over.

export type JsonObject = Record<string, unknown>;

/** A JSON object (arrays excluded). */
export function isPlainObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** An object or an array: something a dotted path can step into. */
export function isContainer(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null;
}

/** The member of that name when the object itself holds it (never one from its prototype). */
export function ownMember(object: unknown, name: string): unknown {
  return isContainer(object) && Object.hasOwn(object, name) ? object[name] : undefined;
}

const collator = new Intl.Collator();

/** Locale-aware comparison with the platform's default collation. */
export const compareText = (a: string, b: string): number => collator.compare(a, b);

/** The decimal number at the start of a text (leading blanks allowed, trailing text ignored), or null. */
export function leadingNumber(text: string): number | null {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : null;
}
