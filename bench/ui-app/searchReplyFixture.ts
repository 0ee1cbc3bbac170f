// A search reply of about `bytes` bytes: hits from a few indices, each with a score and a source
// of mixed fields (texts of varying length, numbers, booleans, nulls, dates, arrays, nested
// objects, arrays of objects, fields present in some hits only). Seeded, so every run shows the
// same document.

function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = (
  'cluster shard replica index mapping query filter bucket term match phrase range nested ' +
  'vector score boost analyzer token stem synonym keyword text date geo point shape ' +
  'snapshot restore rollover alias template pipeline ingest processor script painless'
).split(' ');
const CITIES = ['Lisboa', 'Zürich', 'Kraków', 'São Paulo', 'Osaka', 'Reykjavík', 'Nairobi', 'Montréal'];
const INDICES = ['products-2024.06', 'products-2024.07', 'products-2024.08'];
const ID_CHARS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

export function searchReply(bytes: number, seed = 7): { text: string; hits: number } {
  const r = random(seed);
  const int = (n: number) => Math.floor(r() * n);
  const pick = <T>(list: readonly T[]) => list[int(list.length)];
  const words = (n: number) => Array.from({ length: n }, () => pick(WORDS)).join(' ');
  const id = () => Array.from({ length: 20 }, () => ID_CHARS[int(64)]).join('');
  const date = () => new Date(Date.UTC(2024, int(12), 1 + int(28), int(24), int(60), int(60))).toISOString();

  const hits: string[] = [];
  let size = 0;
  let maxScore = 0;
  for (let i = 0; size < bytes - 300; i++) {
    const score = Math.round((20 - i * 0.0015 + r()) * 1e4) / 1e4;
    maxScore = Math.max(maxScore, score);
    const source: Record<string, unknown> = {
      sku: `SKU-${100000 + i}`,
      name: `${words(2 + int(3))} ${i}`,
      description: words(8 + int(40)),
      price: Math.round(r() * 100000) / 100,
      stock: int(500),
      active: r() < 0.8,
      rating: r() < 0.2 ? null : Math.round(r() * 50) / 10,
      created_at: date(),
      tags: Array.from({ length: int(6) }, () => pick(WORDS)),
      dimensions: { width_mm: int(2000), height_mm: int(2000), weight_g: int(50000) },
      warehouse: { city: pick(CITIES), geo: { lat: Math.round((r() * 180 - 90) * 1e5) / 1e5, lon: Math.round((r() * 360 - 180) * 1e5) / 1e5 } },
      variants: Array.from({ length: int(4) }, (_, v) => ({ color: pick(['red', 'blue', 'black', 'white']), size: pick(['S', 'M', 'L', 'XL']), extra_price: v * 2.5 })),
    };
    if (r() < 0.3) source.discount = { percent: int(60), until: date() };
    if (r() < 0.15) source.notes = `"${words(3)}" <${pick(WORDS)}> & ${words(2)}\n${words(4)}`;
    const hit = JSON.stringify({ _index: pick(INDICES), _id: id(), _score: score, _source: source });
    hits.push(hit);
    size += hit.length + 1;
  }
  const head = `{"took":${37 + int(400)},"timed_out":false,"_shards":{"total":3,"successful":3,"skipped":0,"failed":0},`;
  const text = `${head}"hits":{"total":{"value":${hits.length},"relation":"eq"},"max_score":${maxScore},"hits":[${hits.join(',')}]}}`;
  return { text, hits: hits.length };
}
