// Bracket partners found in a large body, kept across keystrokes. Typing that adds or removes no
// bracket, quote, backslash or line break leaves every pair a pair (only moved), so the partners
// found for the lines in view are looked for once, not on every keystroke.
import { StateField, type EditorState } from '@codemirror/state';
import { bracketPartner } from './jsonLines';

/** A bracket's partner is looked for this far from it, at most. */
export const PARTNER_SCAN_LIMIT = 100_000;
/** Lines longer than this are not read for brackets (nor coloured) in a large body. */
export const LONGEST_READ_LINE = 20_000;
/** Partners kept at most; the cache starts again beyond it. */
const KEPT = 2000;
/** An edit longer than this is not read for brackets: the cache starts again. */
const LONGEST_READ_EDIT = 10_000;

const STRUCTURE = /[{}[\]"\\\r\n]/;

/** Position of a bracket → its partner, or null when it has none (or is no bracket). */
type Partners = Map<number, number | null>;

export const bracketPartners = StateField.define<Partners>({
  create: () => new Map(),
  update(partners, tr) {
    if (!tr.docChanged) return partners;
    if (partners.size === 0) return new Map();
    let structural = false;
    tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
      if (structural) return;
      structural =
        toA - fromA > LONGEST_READ_EDIT ||
        inserted.length > LONGEST_READ_EDIT ||
        STRUCTURE.test(tr.startState.doc.sliceString(fromA, toA)) ||
        STRUCTURE.test(inserted.toString());
    });
    const moved: Partners = new Map();
    if (structural) return moved;
    for (const [at, partner] of partners) moved.set(tr.changes.mapPos(at, 1), partner === null ? null : tr.changes.mapPos(partner, 1));
    return moved;
  },
});

/** The partner of the bracket at this position, from the kept ones or looked for and kept. */
export function partnerOf(state: EditorState, position: number): number | null {
  const partners = state.field(bracketPartners, false);
  if (partners?.has(position)) return partners.get(position)!;
  const partner = bracketPartner(state.doc, position, PARTNER_SCAN_LIMIT, LONGEST_READ_LINE);
  if (partners) {
    // A cache beside the state: filling it changes no value the state stands for.
    if (partners.size >= KEPT) partners.clear();
    partners.set(position, partner);
  }
  return partner;
}
