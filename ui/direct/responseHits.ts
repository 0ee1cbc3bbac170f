// The hits of a direct response, when it has the shape of a search reply.
import { hitsTotalOf } from '../constructor/queryBuilders';

export interface ResponseHits {
  hits: unknown[];
  total: number;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

export function responseHits(data: unknown): ResponseHits | null {
  if (!isObject(data) || !isObject(data.hits) || !Array.isArray(data.hits.hits)) return null;
  return { hits: data.hits.hits, total: hitsTotalOf(data.hits.total) };
}
