// The hits of a direct response, when it has the shape of a search reply.

export interface ResponseHits {
  hits: unknown[];
  total: number;
}

function totalOf(value: unknown): number {
  if (typeof value === 'number') return value;
  if (value !== null && typeof value === 'object' && 'value' in value) {
    const n = Number((value as { value: unknown }).value);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

export function responseHits(data: unknown): ResponseHits | null {
  if (!isObject(data) || !isObject(data.hits) || !Array.isArray(data.hits.hits)) return null;
  return { hits: data.hits.hits, total: totalOf(data.hits.total) };
}
