import { describe, expect, it } from 'vitest';
import { diffKindByPath, peerValuesFor } from '../compare/jsonCompare';
import { renderJsonTree, renderJsonTreeMarkup, stringTextMarkup, type JsonTreeOptions } from './jsonTreeMarkup';

function mount(data: unknown, options: JsonTreeOptions = {}): HTMLElement {
  const host = document.createElement('div');
  host.innerHTML = renderJsonTreeMarkup(data, options);
  return host;
}

/** The visible text of each item directly inside a nested list, without its descendants. */
function itemTexts(list: Element): string[] {
  return [...list.children].map((li) => li.textContent ?? '');
}

describe('renderJsonTreeMarkup: shape', () => {
  it('renders an object root without a fold control and with member keys in order', () => {
    const root = mount({ b: 1, a: 'x', n: null, t: true });
    const rootItem = root.querySelector('ul.json-tree > li.json-branch.json-root')!;
    expect(rootItem).not.toBeNull();
    expect(rootItem.querySelector(':scope > .json-toggle')).toBeNull();
    expect(rootItem.querySelector(':scope > .json-bracket')!.textContent).toBe('{');
    expect(rootItem.querySelector(':scope > .json-close')!.textContent).toBe('}');
    expect(itemTexts(rootItem.querySelector(':scope > ul.json-object')!)).toEqual([
      '"b": 1,',
      '"a": "x",',
      '"n": null,',
      '"t": true',
    ]);
    expect(root.querySelector('.json-null')!.textContent).toBe('null');
    expect([...root.querySelectorAll('.json-value')].map((e) => e.textContent)).toEqual(['1', 'true']);
    expect(root.querySelectorAll('.json-key .json-quotes')).toHaveLength(8);
  });

  it.each([
    ['an empty object at the root', {}, '{', '}'],
    ['an empty list at the root', [], '[', ']'],
  ])('%s shows both brackets, nothing between and no fold control', (_n, data, open, close) => {
    const root = mount(data);
    const item = root.querySelector('li.json-root')!;
    expect(item.querySelector('.json-toggle')).toBeNull();
    expect(item.querySelector(':scope > .json-bracket')!.textContent).toBe(open);
    expect(item.querySelector(':scope > ul')!.children).toHaveLength(0);
    expect(item.querySelector(':scope > .json-close')!.textContent).toBe(close);
  });

  it('shows empty members as {} and [] without fold controls, non-empty ones as branches', () => {
    const root = mount({ e: {}, l: [], full: { x: [1] } });
    expect(root.querySelectorAll('.json-toggle')).toHaveLength(2);
    const members = root.querySelector('li.json-root > ul')!.children;
    expect(members[0].textContent).toBe('"e": {},');
    expect(members[1].textContent).toBe('"l": [],');
    expect(members[2].classList.contains('json-branch')).toBe(true);
    expect(members[2].querySelector(':scope > ul.json-object > li.json-branch > ul.json-array')).not.toBeNull();
    expect(members[2].querySelector('.json-toggle')!.getAttribute('aria-expanded')).toBe('true');
  });

  it('shows list elements without keys, and the keys of their own members', () => {
    const root = mount([{ id: 1 }, { id: 2 }]);
    const elements = root.querySelector('li.json-root > ul.json-array')!.children;
    expect(elements).toHaveLength(2);
    for (const el of elements) expect(el.querySelector(':scope > .json-key')).toBeNull();
    expect(itemTexts(elements[0].querySelector('ul.json-object')!)).toEqual(['"id": 1']);
    expect(elements[0].querySelector(':scope > .json-close')!.textContent).toBe('}');
    expect(elements[0].textContent!.endsWith('},')).toBe(true);
    expect(elements[1].textContent!.endsWith('}')).toBe(true);
  });

  it.each([
    ['the number 5', 5, '5', '.json-value'],
    ['a text holding JSON is parsed', '[1,2]', null, null],
    ['a quoted JSON text is a string', '"hi"', '"hi"', '.json-string'],
    ['JSON null text', 'null', 'null', '.json-null'],
  ])('root scalars: %s', (_n, data, text, selector) => {
    const root = mount(data);
    if (text === null) {
      expect([...root.querySelectorAll('ul.json-array > li')].map((e) => e.textContent)).toEqual(['1,', '2']);
    } else {
      const items = root.querySelectorAll('ul.json-tree > li');
      expect(items).toHaveLength(1);
      expect(items[0].querySelector(selector!)!.textContent).toBe(text);
      expect(root.querySelector('.json-root')).toBeNull();
    }
  });

  it('shows the parser message for a text that is not JSON, and nothing else', () => {
    const root = mount('abc');
    expect(root.children).toHaveLength(1);
    expect(root.firstElementChild!.className).toBe('json-tree-error');
    expect(root.textContent!.length).toBeGreaterThan(0);
    expect(root.querySelector('.json-tree')).toBeNull();
  });

  it('shows quotes and backslashes inside texts as they are', () => {
    const root = mount({ q: 'say "hi" \\ bye' });
    expect(root.querySelector('.json-string')!.textContent).toBe('"say "hi" \\ bye"');
  });
});

describe('renderJsonTreeMarkup: hostile input', () => {
  it('never turns keys or values into elements', () => {
    const doc = {
      '<script>alert(1)</script>': '<img src=x onerror="alert(2)">',
      'a"b&c': "</span></li></ul><b>bold</b>&amp;'",
      ctrl: '\u0001\u0007\u001b[31m\r\n',
      '<img src=x onerror=alert(3)>': { '<svg onload=alert(4)>': ['<iframe>'] },
    };
    const root = mount(doc);
    for (const tag of ['script', 'img', 'b', 'svg', 'iframe']) expect(root.querySelector(tag)).toBeNull();
    const keys = [...root.querySelectorAll('.json-key')].map((k) => k.textContent);
    expect(keys).toContain('"<script>alert(1)</script>"');
    expect(keys).toContain('"a"b&c"');
    const strings = [...root.querySelectorAll('.json-string')].map((s) => s.textContent);
    expect(strings).toContain('"<img src=x onerror="alert(2)">"');
    expect(strings).toContain('"</span></li></ul><b>bold</b>&amp;\'"');
    expect(strings).toContain('"<iframe>"');
  });

  it.each([
    ['a CR alone and in CR LF stays a CR', { v: 'a\rb\r\nc' }, 'a&#13;b&#13;\nc'],
    ['a NUL shows as a replacement character instead of vanishing', { v: 'a\u0000b' }, 'a&#0;b'],
    ['a key holding both', { 'k\r\u0000': 1 }, 'k&#13;&#0;'],
  ])('%s', (_name, data, expected) => {
    expect(renderJsonTreeMarkup(data)).toContain(expected);
  });

  it('escapes the parse-error message', () => {
    const root = mount('<img src=x onerror=alert(1)>');
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('.json-tree-error')).not.toBeNull();
  });

  it('renders thousands of nesting levels without overflowing the stack', () => {
    let deep: unknown = 'leaf';
    for (let i = 0; i < 20000; i++) deep = i % 2 ? { k: deep } : [deep];
    const markup = renderJsonTreeMarkup(deep);
    expect(markup.match(/class="json-toggle"/g)).toHaveLength(19999);
    const deepText = '['.repeat(5000) + ']'.repeat(5000);
    expect(() => renderJsonTreeMarkup(deepText)).not.toThrow();
  });

  it('shows __proto__ and constructor as ordinary members', () => {
    const root = mount(JSON.parse('{"__proto__":{"x":1},"constructor":"c","toString":2}'), {
      pathHighlights: { other: 'changed' },
      peerValues: { other: 'z' },
      onlyPaths: ['__proto__.x', 'constructor', 'toString'],
    });
    expect([...root.querySelectorAll('.json-key')].map((k) => k.textContent)).toEqual([
      '"__proto__"',
      '"x"',
      '"constructor"',
      '"toString"',
    ]);
    expect(root.querySelector('[class*="json-compare"]')).toBeNull();
  });
});

describe('renderJsonTreeMarkup: compare inputs', () => {
  const doc = { a: { b: 1, c: 2 }, d: 'text', e: [10, 20] };

  it('shows only the nodes on the way to listed paths, with commas between kept ones only', () => {
    const root = mount(doc, { onlyPaths: new Set(['a.b']) });
    const top = root.querySelector('li.json-root > ul')!;
    expect(top.children).toHaveLength(1);
    expect(itemTexts(top.children[0].querySelector('ul')!)).toEqual(['"b": 1']);
    expect(top.children[0].textContent!.endsWith('}')).toBe(true);
  });

  it('does not treat a name that merely starts like a listed path as an ancestor', () => {
    const root = mount({ ab: { x: 1 }, a: 2 }, { onlyPaths: ['a'] });
    expect(itemTexts(root.querySelector('li.json-root > ul')!)).toEqual(['"a": 2']);
  });

  it('keeps list positions in paths', () => {
    const root = mount(doc, { onlyPaths: ['e.1'] });
    expect(root.querySelector('ul.json-array')!.textContent).toBe('20');
  });

  it('adds the highlight class of each path to leaves and branches alike', () => {
    const root = mount(doc, {
      pathHighlights: new Map([
        ['a', 'onlyA'],
        ['a.c', 'onlyB'],
        ['e.0', 'changed'],
        ['d', 'bogus' as never],
      ]),
    });
    const members = root.querySelector('li.json-root > ul')!.children;
    expect(members[0].className).toBe('json-branch json-compare-only-a');
    expect(members[0].querySelector('li.json-compare-only-b')!.textContent).toBe('"c": 2');
    expect(members[1].className).toBe('');
    expect(root.querySelector('li.json-compare-diff')!.textContent).toBe('10,');
  });

  it('marks changed characters only for changed texts with a different peer text', () => {
    const data = { s: 'kitten', same: 'x', other: 'kitten' };
    const root = mount(data, {
      pathHighlights: { s: 'changed', same: 'changed', other: 'onlyA' },
      peerValues: { s: 'knitting', same: 'x', other: 'knitting' },
    });
    const marks = [...root.querySelectorAll('.json-string-diff')];
    expect(marks.map((m) => m.textContent)).toEqual(['e']);
    expect(marks[0].parentElement!.textContent).toBe('"kitten"');
  });

  it('does not mark against a peer that is not a text', () => {
    const root = mount({ n: '1' }, { pathHighlights: { n: 'changed' }, peerValues: { n: 1 } });
    expect(root.querySelector('.json-string-diff')).toBeNull();
    expect(root.querySelector('li.json-compare-diff')).not.toBeNull();
  });

  it('looks up a scalar or empty container at the top by "(root)"', () => {
    for (const data of [5, {}]) {
      const root = mount(data, { pathHighlights: { '(root)': 'changed' } });
      expect(root.querySelector('.json-compare-diff')).not.toBeNull();
    }
  });
});

describe('renderJsonTreeMarkup: exact markup', () => {
  const key = (name: string) =>
    `<span class="json-key"><span class="json-quotes">"</span>${name}<span class="json-quotes">"</span></span>: `;
  const toggle = '<span class="json-toggle" role="button" aria-expanded="true"></span>';
  const open = (bracket: '{' | '[') =>
    `<span class="json-bracket">${bracket}</span><ul class="${bracket === '{' ? 'json-object' : 'json-array'}">`;
  const close = (bracket: '}' | ']') => `</ul><span class="json-close">${bracket}</span>`;
  const fixture = {
    id: 7,
    tags: ['a<b', 'c&d'],
    nested: { deep: [{}, [], [null, false]], e: {} },
    q: 'say "hi"',
    ok: true,
    none: null,
  };

  it('writes every part of every item, with commas after all but the last kept child', () => {
    expect(renderJsonTreeMarkup(fixture)).toBe(
      '<ul class="json-tree"><li class="json-branch json-root">' + open('{') +
        '<li>' + key('id') + '<span class="json-value">7</span>,</li>' +
        '<li class="json-branch">' + toggle + key('tags') + open('[') +
        '<li><span class="json-string">"a&lt;b"</span>,</li>' +
        '<li><span class="json-string">"c&amp;d"</span></li>' + close(']') + ',</li>' +
        '<li class="json-branch">' + toggle + key('nested') + open('{') +
        '<li class="json-branch">' + toggle + key('deep') + open('[') +
        '<li><span class="json-bracket">{}</span>,</li>' +
        '<li><span class="json-bracket">[]</span>,</li>' +
        '<li class="json-branch">' + toggle + open('[') +
        '<li><span class="json-null">null</span>,</li>' +
        '<li><span class="json-value">false</span></li>' + close(']') + '</li>' + close(']') + ',</li>' +
        '<li>' + key('e') + '<span class="json-bracket">{}</span></li>' + close('}') + ',</li>' +
        '<li>' + key('q') + '<span class="json-string">"say &quot;hi&quot;"</span>,</li>' +
        '<li>' + key('ok') + '<span class="json-value">true</span>,</li>' +
        '<li>' + key('none') + '<span class="json-null">null</span></li>' +
        close('}') + '</li></ul>',
    );
  });

  it('keeps every item of a long list in order', () => {
    const numbers = Array.from({ length: 30000 }, (_, i) => i - 0.5);
    const items = numbers.map((n, i) => `<li><span class="json-value">${n}</span>${i < numbers.length - 1 ? ',' : ''}</li>`);
    expect(renderJsonTreeMarkup(numbers)).toBe(
      '<ul class="json-tree"><li class="json-branch json-root">' + open('[') + items.join('') + close(']') + '</li></ul>',
    );
  });

  // Paths are built only when a highlight, filter or peer value is given; options that match
  // nothing, or keep every path, must not change a single character of the markup.
  it.each<[string, (leafPaths: string[]) => JsonTreeOptions]>([
    ['a highlight of a missing path', () => ({ pathHighlights: { missing: 'changed' } })],
    ['a peer value of a missing path', () => ({ peerValues: new Map([['missing', 'x']]) })],
    ['a filter listing every leaf', (leafPaths) => ({ onlyPaths: leafPaths })],
  ])('gives the same markup with %s', (_n, optionsFor) => {
    const doc = {
      ...fixture,
      hits: Array.from({ length: 3000 }, (_, i) => ({ _id: `id-${i}`, _source: { n: i, t: ['x', i % 3 === 0], o: {} } })),
      '<k>': { 'a"b': [[], [[1]]] },
    };
    const leafPaths: string[] = [];
    const collect = (value: unknown, path: string) => {
      const names = typeof value === 'object' && value !== null ? Object.keys(value) : [];
      if (names.length === 0) leafPaths.push(path);
      for (const name of names) collect((value as Record<string, unknown>)[name], path ? `${path}.${name}` : name);
    };
    collect(doc, '');
    expect(renderJsonTreeMarkup(doc, optionsFor(leafPaths))).toBe(renderJsonTreeMarkup(doc));
  });
});

describe('stringTextMarkup: break opportunities in long runs', () => {
  const a64 = 'a'.repeat(64);
  it.each([
    ['short text stays as it is', 'a<b', 'a&lt;b'],
    ['a run of exactly 64 gets no break', a64, a64],
    ['a run of 65 breaks before its last character', a64 + 'b', a64 + '<wbr>b'],
    ['blanks end a run', `${a64} ${a64}`, `${a64} ${a64}`],
    ['escapes are never split', a64 + '&&', a64 + '<wbr>&amp;&amp;'],
    ['a surrogate pair is never split', 'a'.repeat(63) + '😀x', 'a'.repeat(63) + '😀<wbr>x'],
  ])('%s', (_name, text, expected) => {
    expect(stringTextMarkup(text)).toBe(expected);
  });

  // The engine breaks lines at none of these, so 60-character runs joined by them form one long run.
  it.each([
    ['no-break space', '\u00a0'],
    ['ideographic space', '\u3000'],
    ['form feed', '\f'],
    ['vertical tab', '\v'],
  ])('runs joined by a %s still get break opportunities', (_name, joiner) => {
    const text = Array.from({ length: 4 }, () => 'x'.repeat(60)).join(joiner);
    const pieces = stringTextMarkup(text).split('<wbr>');
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.join('')).toBe(text);
  });

  it('keeps the shown text unchanged and bounds every run', () => {
    const text = 'x'.repeat(100_000);
    const markup = stringTextMarkup(text);
    const pieces = markup.split('<wbr>');
    expect(pieces.join('')).toBe(text);
    expect(Math.max(...pieces.map((p) => p.length))).toBe(64);
  });

  it('applies inside string values of the tree, marked or not', () => {
    const long = 'q'.repeat(200);
    expect(renderJsonTreeMarkup({ s: long })).toContain('<wbr>');
    const marked = renderJsonTreeMarkup(
      { s: long },
      { pathHighlights: { s: 'changed' }, peerValues: { s: 'z' + long.slice(1) } },
    );
    expect(marked).toContain('<wbr>');
    expect(marked.replace(/<[^>]+>/g, '')).toContain(long.slice(1));
  });
});

describe('branches left out of a large tree', () => {
  /** Unfolds every branch that was left out, the way the viewer does, until none is left. */
  function unfoldAll(data: unknown, options: JsonTreeOptions): HTMLElement {
    const tree = renderJsonTree(data, options);
    const host = document.createElement('div');
    host.innerHTML = tree.markup;
    while (host.querySelector('[data-chunk], [data-deferred]')) fillAll(tree, host);
    return host;
  }

  function fillAll(tree: ReturnType<typeof renderJsonTree>, host: HTMLElement): void {
    for (let chunk = host.querySelector('[data-chunk]'); chunk; chunk = host.querySelector('[data-chunk]')) {
      const items = tree.chunkMarkup(Number(chunk.getAttribute('data-chunk')));
      expect(items).not.toBeNull();
      chunk.insertAdjacentHTML('beforebegin', items!);
      chunk.remove();
    }
    for (let item = host.querySelector('[data-deferred]'); item; item = host.querySelector('[data-deferred]')) {
      const children = tree.branchMarkup(Number(item.getAttribute('data-deferred')));
      expect(children).not.toBeNull();
      item.querySelector(':scope > ul')!.innerHTML = children!;
      item.removeAttribute('data-deferred');
      item.classList.remove('is-collapsed');
      item.querySelector(':scope > .json-toggle')!.setAttribute('aria-expanded', 'true');
    }
  }

  const doc = {
    top: 'x',
    list: [
      { id: 1, tags: ['a', 'b'], deep: { k: { v: 'one' } } },
      { id: 2, tags: [], deep: { k: { v: 'two' } } },
    ],
    'a.b': { c: [null, true, 1.5] },
  };
  const other = { top: 'y', list: [{ id: 1, tags: ['a'], deep: { k: { v: 'uno' } } }] };

  it.each<[string, JsonTreeOptions]>([
    ['plain', {}],
    ['highlights and peer values', { pathHighlights: diffKindByPath(doc, other), peerValues: peerValuesFor(doc, other, 'A') }],
    ['a path filter', { onlyPaths: new Set(['list.0.deep.k.v', 'list.1.tags', 'a.b.c.2']) }],
  ])('once unfolded, each branch holds exactly what the open tree holds (%s)', (_name, options) => {
    const open = document.createElement('div');
    open.innerHTML = renderJsonTreeMarkup(doc, options);
    expect(renderJsonTreeMarkup(doc, { ...options, shownItemsBudget: 3 })).toContain('data-deferred');
    for (const budget of [3, 6, 12]) {
      expect(unfoldAll(doc, { ...options, shownItemsBudget: budget }).innerHTML).toBe(open.innerHTML);
    }
  });

  it('gives each branch once, and nothing for an unknown one', () => {
    const tree = renderJsonTree(doc, { shownItemsBudget: 3 });
    expect(tree.branchMarkup(0)).toContain('<li');
    for (const id of [0, -1, 1.5, 99, NaN]) expect(tree.branchMarkup(id)).toBeNull();
    expect(renderJsonTree(doc).markup).not.toContain('data-deferred');
  });

  it('leaves the branches of a large unfolded branch out again', () => {
    // Unfolding "big" shows its 50 lists folded, not their 2,500 items.
    const big = Array.from({ length: 50 }, () => Array.from({ length: 50 }, (_, i) => i));
    const tree = renderJsonTree({ big, more: Array.from({ length: 200 }, (_, i) => i) }, { shownItemsBudget: 100 });
    expect(tree.markup).toContain('data-deferred="0"');
    const children = tree.branchMarkup(0)!;
    expect(children.match(/data-deferred/g)).toHaveLength(50);
    expect(children).not.toContain('json-value');
  });

  it('marks the folded branches of a large tree that hold a highlighted path, and only those', () => {
    // Two lists of 15,000 one-member elements: too many to show open, so both lists start folded.
    const list = () => Array.from({ length: 15000 }, (_, i) => ({ n: i }));
    const markup = renderJsonTreeMarkup({ a: list(), b: list() }, { pathHighlights: new Map([['a.7.n', 'changed']]) });
    const items = [...markup.matchAll(/<li class="([^"]*)" data-deferred="\d+"(?: data-path="\w+")?><span class="json-toggle"[^>]*><\/span><span class="json-key"><span class="json-quotes">"<\/span>(\w)</g)];
    expect(items.map(([, cls, key]) => [key, cls])).toEqual([
      ['a', 'json-branch is-collapsed json-holds-highlight'],
      ['b', 'json-branch is-collapsed'],
    ]);
  });
});
