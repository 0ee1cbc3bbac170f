import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { fontDependentPictographs } from './pictographs';

const UI_ROOT = join(__dirname, '..', '..');

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === 'node_modules' || entry.name === 'dist') return [];
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesUnder(path) : [path];
  });
}

describe('pictographs that need an emoji font', () => {
  it.each([
    ['the lock, folder and floppy emoji', 'a 🔒 b 📁 c 💾', ['🔒', '📁', '💾']],
    ['dingbats: pencil, check mark, heavy cross', '✎ ✓ ✕', ['✎', '✓', '✕']],
    ['an emoji presentation selector', '☎\u{FE0F}', ['☎', '\u{FE0F}']],
    ['text glyphs every font has', '← → ↑ ▾ ▸ ▶ ▼ × − + ● ⋮ … « » — ≤', []],
    ['letters of the eight languages', 'Größe 查询 クエリ Запрос ação', []],
  ])('%s', (_name, text, expected) => {
    expect(fontDependentPictographs(text)).toEqual(expected);
  });

  it('no component template or message catalog uses one', () => {
    const sources = filesUnder(UI_ROOT).filter(
      (path) => path.endsWith('.vue') || (path.includes(join('i18n', 'locales')) && path.endsWith('.json')),
    );
    const found = sources.flatMap((path) => {
      let text = readFileSync(path, 'utf8');
      if (path.endsWith('.vue')) text = text.match(/<template>([\s\S]*)<\/template>/)?.[1] ?? '';
      return fontDependentPictographs(text).map((glyph) => `${relative(UI_ROOT, path)}: ${glyph}`);
    });
    expect(found).toEqual([]);
  });
});
