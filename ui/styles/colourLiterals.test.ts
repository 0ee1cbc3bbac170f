import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { colourLiteralsInComponent, colourLiteralsInCss } from './colourLiterals';

const UI_ROOT = join(__dirname, '..');
const TOKENS_SHEET = join(UI_ROOT, 'styles', 'tokens.css');

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === 'node_modules' || entry.name === 'dist') return [];
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesUnder(path) : [path];
  });
}

describe('colour literals', () => {
  it.each([
    ['a hex colour', '.a { color: #fff; }', ['#fff']],
    ['a hex colour with alpha', '.a { background: #6496ff59 }', ['#6496ff59']],
    ['a colour function', '.a { box-shadow: 0 1px 2px rgba(0, 0, 0, 0.3); }', ['rgba(']],
    ['a named colour', '.a { border: 1px solid Red; }', ['red']],
    ['a token', '.a { color: var(--vaq-danger); }', []],
    ['a token with a fallback', '.a { color: var(--x, #fff); }', []],
    ['keywords that are no colour', '.a { color: currentColor; background: transparent; border-color: inherit; }', []],
    ['colour words in names and other properties', '.cluster-health--green .x { white-space: nowrap; animation: red-blink 1s; }', []],
    ['a colour in a comment', '/* #fff */ .a { color: var(--x); }', []],
    ['a token definition', ':root { --vaq-bg: #1e2128; }', []],
    ['a selector with a pseudo-class', '.a:hover { color: white }', ['white']],
  ])('%s', (_name, css, expected) => {
    expect(colourLiteralsInCss(css)).toEqual(expected);
  });

  it('looks into style blocks and paint attributes of a component, not into its text', () => {
    const component = `<template><svg><rect fill="#2a2f38" /><path stroke="currentColor" /></svg><p>red alert #1</p></template>
<style scoped>.a { color: blue; }</style>`;
    expect(colourLiteralsInComponent(component)).toEqual(['blue', '#2a2f38']);
  });

  it('no sheet or component outside the tokens sheet writes a colour', () => {
    const offenders = filesUnder(UI_ROOT)
      .filter((path) => path !== TOKENS_SHEET && (path.endsWith('.css') || path.endsWith('.vue')))
      .flatMap((path) => {
        const text = readFileSync(path, 'utf8');
        const found = path.endsWith('.css') ? colourLiteralsInCss(text) : colourLiteralsInComponent(text);
        return found.map((literal) => `${relative(UI_ROOT, path)}: ${literal}`);
      });
    expect(offenders).toEqual([]);
  });
});
