// Reading the parts of a cluster reply that every query view shows. The reply is untrusted:
// anything of an unexpected shape counts as absent.

export interface SearchReplyParts {
  /** The hit list, or undefined when the reply has none (a reply that is not a search). */
  hits: unknown[] | undefined;
  /** The total hit count; undefined when there is no hit list. */
  total: number | undefined;
  /** The cluster's "took" in milliseconds, when it is a finite number. */
  took: number | undefined;
  /** The cluster's own "error" member (an object or a text), when present. */
  error: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A number as is; an object's `value` member read as a number (0 when it is not one); else 0. */
export function hitsTotalOf(value: unknown): number {
  if (typeof value === 'number') return value;
  if (isRecord(value)) {
    const n = Number(value.value);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

export function readSearchReply(reply: unknown): SearchReplyParts {
  if (!isRecord(reply)) return { hits: undefined, total: undefined, took: undefined, error: undefined };
  const hitsObject = isRecord(reply.hits) && Array.isArray(reply.hits.hits) ? reply.hits : null;
  return {
    hits: hitsObject ? (hitsObject.hits as unknown[]) : undefined,
    total: hitsObject ? hitsTotalOf(hitsObject.total) : undefined,
    took: typeof reply.took === 'number' && Number.isFinite(reply.took) ? reply.took : undefined,
    error: reply.error ?? undefined,
  };
}
