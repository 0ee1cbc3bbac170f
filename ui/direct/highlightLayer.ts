// The coloured copy of a field's text, kept as blocks of whole lines. An edit re-renders only
// the blocks whose text changed (found by comparing block texts with the new text from both
// ends), so that a keystroke in a large body lays out a few lines instead of the whole text.
// Blocks end after a line break: in pre-wrapped text a line never wraps across one, so blocks
// wrap exactly as the continuous text does.
import { highlightRuns, type Mark } from './variableHighlight';

const MARK_CLASSES: Record<Mark, string> = {
  known: 'vaq-direct-var vaq-direct-var--known',
  unknown: 'vaq-direct-var vaq-direct-var--unknown',
  bracket: 'vaq-bracket-match',
};

/** Lines per block when new blocks are cut. */
export const LINES_PER_BLOCK = 40;

interface Block {
  text: string;
  element: HTMLElement;
  /** Bracket positions (block-relative) marked in the element. */
  brackets: number[];
}

/** Cuts a text into pieces of at most `lines` lines, each ending after a line break but the last. */
export function splitIntoBlocks(text: string, lines = LINES_PER_BLOCK): string[] {
  const blocks: string[] = [];
  let start = 0;
  while (start < text.length) {
    let end = start;
    for (let n = 0; n < lines; n++) {
      const nl = text.indexOf('\n', end);
      if (nl === -1) {
        end = text.length;
        break;
      }
      end = nl + 1;
    }
    blocks.push(text.slice(start, end));
    start = end;
  }
  return blocks;
}

function fillBlock(element: HTMLElement, text: string, known: ReadonlySet<string>, brackets: number[]): void {
  const nodes = highlightRuns(text, known, brackets).map((run) => {
    if (run.mark === null) return document.createTextNode(run.text);
    const span = document.createElement('span');
    span.className = MARK_CLASSES[run.mark];
    span.textContent = run.text;
    return span;
  });
  element.replaceChildren(...nodes);
}

export class HighlightLayer {
  private blocks: Block[] = [];
  private knownKey = '';
  private known: ReadonlySet<string> = new Set();
  private readonly tail: HTMLElement;

  constructor(private readonly root: HTMLElement) {
    root.replaceChildren();
    this.tail = document.createElement('div');
    this.tail.className = 'direct-var-field__tail';
    this.tail.textContent = '\u200b';
    root.append(this.tail);
  }

  private makeBlock(text: string, start: number, pair: [number, number] | null): Block {
    const element = document.createElement('div');
    const brackets = bracketsWithin(pair, start, text.length);
    fillBlock(element, text, this.known, brackets);
    return { text, element, brackets };
  }

  update(text: string, known: ReadonlySet<string>, pair: [number, number] | null, extraLine: boolean): void {
    const key = [...known].sort().join('\n');
    if (key !== this.knownKey) {
      // Different variables recolour tokens anywhere: every block is made again.
      this.knownKey = key;
      this.known = new Set(known);
      for (const block of this.blocks) block.element.remove();
      this.blocks = [];
    }
    const old = this.blocks;
    // Unchanged blocks at the start.
    let head = 0;
    let headEnd = 0;
    while (head < old.length && text.startsWith(old[head].text, headEnd)) {
      headEnd += old[head].text.length;
      head++;
    }
    // Unchanged blocks at the end, not overlapping those at the start.
    let tail = 0;
    let tailStart = text.length;
    while (tail < old.length - head) {
      const block = old[old.length - 1 - tail];
      const at = tailStart - block.text.length;
      if (at < headEnd || !text.startsWith(block.text, at)) break;
      tailStart = at;
      tail++;
    }
    // Every block boundary must follow a line break: the blocks next to the new text give way.
    while (head > 0 && headEnd > 0 && text[headEnd - 1] !== '\n') {
      head--;
      headEnd -= old[head].text.length;
    }
    while (tail > 0 && tailStart > 0 && text[tailStart - 1] !== '\n') {
      tailStart += old[old.length - tail].text.length;
      tail--;
    }
    const fresh: Block[] = [];
    let offset = headEnd;
    for (const piece of splitIntoBlocks(text.slice(headEnd, tailStart))) {
      fresh.push(this.makeBlock(piece, offset, pair));
      offset += piece.length;
    }
    const before = old[old.length - tail]?.element ?? this.tail;
    for (let i = head; i < old.length - tail; i++) old[i].element.remove();
    for (const block of fresh) this.root.insertBefore(block.element, before);
    this.blocks = [...old.slice(0, head), ...fresh, ...old.slice(old.length - tail)];

    // Kept blocks whose bracket marks changed are filled again.
    let start = 0;
    for (let i = 0; i < this.blocks.length; i++) {
      const block = this.blocks[i];
      const isFresh = i >= head && i < head + fresh.length;
      if (!isFresh) {
        const brackets = bracketsWithin(pair, start, block.text.length);
        if (brackets.join() !== block.brackets.join()) {
          block.brackets = brackets;
          fillBlock(block.element, block.text, this.known, brackets);
        }
      }
      start += block.text.length;
    }
    this.tail.hidden = !(text === '' || extraLine);
  }
}

function bracketsWithin(pair: [number, number] | null, start: number, length: number): number[] {
  if (!pair) return [];
  return pair.filter((p) => p >= start && p < start + length).map((p) => p - start);
}
