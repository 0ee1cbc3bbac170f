import { describe, expect, it } from 'vitest';
import { initialFoldDepth } from './initialFoldDepth';
import { renderJsonTreeMarkup } from './jsonTreeMarkup';

/** A search reply: 4 root members, hits.hits holding `hits` objects of 3 members each. */
function reply(hits: number) {
  return {
    took: 1,
    timed_out: false,
    _shards: { total: 1 },
    hits: { total: { value: hits }, hits: Array.from({ length: hits }, (_, i) => ({ _id: String(i), _score: 1, _source: { n: i } })) },
  };
}
// Items by depth: 4 root members; 1 + 2; 1 + hits; 3 per hit; 1 per hit.

describe('initialFoldDepth', () => {
  it.each([
    ['a tree within the budget starts open', reply(10), 100, 0],
    ['a tree exactly at the budget starts open', reply(10), 4 + 3 + 11 + 30 + 10, 0],
    ['one item over: the deepest branches fold (each hit\'s _source)', reply(10), 4 + 3 + 11 + 30 + 10 - 1, 4],
    ['more hits than the budget allows members for: the hits fold', reply(1000), 2000, 3],
    ['the hits list itself too long: the lists above them fold', reply(1000), 500, 2],
    ['root children alone over the budget: nothing can fold', Array.from({ length: 50 }, () => [1]), 10, 0],
    ['a scalar root', 'text', 0, 0],
    ['deep nesting one item per level within the budget', nested(5000), 5000, 0],
    ['deep nesting over the budget folds at the budget depth', nested(5000), 100, 100],
  ])('%s', (_name, root, budget, expected) => {
    expect(initialFoldDepth(root, null, budget)).toBe(expected);
  });

  it('counts the kept paths of a path filter by depth instead of the value', () => {
    const kept = new Set(['hits', 'hits.hits', 'hits.hits.0', 'hits.hits.0._id', 'hits.hits.1', 'hits.hits.1._id']);
    expect(initialFoldDepth(reply(1000), kept, 6)).toBe(0);
    expect(initialFoldDepth(reply(1000), kept, 5)).toBe(3);
    expect(initialFoldDepth(reply(1000), kept, 3)).toBe(2);
  });
});

function nested(levels: number): unknown {
  let value: unknown = 'leaf';
  for (let i = 0; i < levels; i++) value = { k: value };
  return value;
}

describe('a large tree starts folded at that depth', () => {
  it('folds every hit of a large reply, leaving their content out, and opens everything above them', () => {
    const markup = renderJsonTreeMarkup(reply(6000));
    const count = (text: string) => markup.split(text).length - 1;
    // A folded item without a key is a list element: the hits, which are the only such branches.
    const foldedHit = /<li class="json-branch is-collapsed" data-deferred="\d+"><span class="json-toggle" role="button" aria-expanded="false"><\/span><span class="json-bracket">\{<\/span><ul class="json-object"><\/ul><span class="json-close">\}<\/span>,?<\/li>/g;
    // The first 200 are in the markup; placeholders of 200 stand for the rest until they come near the view.
    expect(markup.match(foldedHit)).toHaveLength(200);
    expect(count('is-collapsed')).toBe(200);
    const chunks = [...markup.matchAll(/<li class="json-chunk" data-chunk="(\d+)" data-lines="(\d+)"><\/li>/g)];
    expect(chunks.map(([, id]) => Number(id))).toEqual(Array.from({ length: 29 }, (_, i) => i));
    expect(chunks.every(([, , lines]) => lines === '200')).toBe(true);
    // _shards, hits, hits.total and hits.hits stay open; no hit's members are in the markup.
    expect(count('aria-expanded="true"')).toBe(4);
    expect(count('_source')).toBe(0);
  });

  it('keeps a highlight on a folded branch, and a small reply starts open', () => {
    const marked = renderJsonTreeMarkup(reply(6000), { pathHighlights: { 'hits.hits.7': 'changed' } });
    expect(marked).toContain('<li class="json-branch is-collapsed json-compare-diff" data-deferred="7" data-path="hits.hits.7">');
    expect(renderJsonTreeMarkup(reply(50))).not.toContain('is-collapsed');
  });
});
