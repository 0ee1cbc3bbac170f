// Keeps an element's children equal to a list of runs, touching only the runs that changed, so
// that a keystroke in a large text re-lays out one line instead of the whole text.
import type { Mark, Run } from './variableHighlight';

const MARK_CLASSES: Record<Mark, string> = {
  known: 'vaq-direct-var vaq-direct-var--known',
  unknown: 'vaq-direct-var vaq-direct-var--unknown',
  bracket: 'vaq-bracket-match',
};

const shown = new WeakMap<Element, Run[]>();

function nodeFor(run: Run): Node {
  if (run.mark === null) return document.createTextNode(run.text);
  const span = document.createElement('span');
  span.className = MARK_CLASSES[run.mark];
  span.textContent = run.text;
  return span;
}

const same = (a: Run, b: Run) => a.mark === b.mark && a.text === b.text;

export function patchHighlightLayer(layer: Element, runs: Run[]): void {
  const previous = shown.get(layer);
  if (!previous || previous.length !== layer.childNodes.length) {
    layer.replaceChildren(...runs.map(nodeFor));
    shown.set(layer, runs);
    return;
  }
  let head = 0;
  const limit = Math.min(previous.length, runs.length);
  while (head < limit && same(previous[head], runs[head])) head++;
  let tail = 0;
  while (tail < limit - head && same(previous[previous.length - 1 - tail], runs[runs.length - 1 - tail])) tail++;
  const children = layer.childNodes;
  const before = children[previous.length - tail] ?? null;
  for (let i = previous.length - tail - 1; i >= head; i--) layer.removeChild(children[i]);
  const fresh = runs.slice(head, runs.length - tail).map(nodeFor);
  if (fresh.length === 1) layer.insertBefore(fresh[0], before);
  else if (fresh.length > 1) {
    const fragment = document.createDocumentFragment();
    fragment.append(...fresh);
    layer.insertBefore(fragment, before);
  }
  shown.set(layer, runs);
}
