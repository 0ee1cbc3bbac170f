// Typing in a 1 MB request body of the direct query view, in the running application: each
// keystroke (the edit → the frame painted) in the body field, whose coloured layer follows the
// text and whose bracket pair follows the caret, against the same keystroke in a plain text area
// of the same size, font and text, put into the same page. Timed in turn, in one run. Prints
// times and ratios; never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/direct-body-typing.ts [--mb 1] [--runs 15]
import { fmt, median, numberOption, pairedRatio, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';
import { waitFor } from '../../e2e/lib/index.js';

const MB = numberOption('--mb', 1);
const RUNS = Math.round(numberOption('--runs', 15));
const FRAME_MS = 1000 / 60;

/** A pretty-printed search body of about `mb` MB with variable tokens inside strings. */
function bodyText(mb: number): string {
  const make = (count: number) =>
    JSON.stringify(
      {
        query: {
          bool: {
            filter: Array.from({ length: count }, (_, i) => ({
              term: { [`field_${i % 50}`]: { value: `value ${i} of <index>`, boost: (i % 7) / 2 } },
              _name: `clause-${i}`,
            })),
          },
        },
        size: 10,
      },
      null,
      2,
    );
  const sample = make(1000).length / 1000;
  return make(Math.round((mb * 1024 * 1024) / sample));
}

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(150); await painted(); };
  const idle = async () => { await settle(); const started = performance.now(); return (await painted()) - started; };
  // One keystroke the way the engine makes it: the text inserted at the caret, input event and all.
  const keystroke = async (area, position, text) => {
    area.focus();
    area.setSelectionRange(position, position);
    await settle();
    const started = performance.now();
    document.execCommand('insertText', false, text);
    return (await painted()) - started;
  };`;

// Puts the text into the body field (one input event, as a paste) and a plain text area of the
// same box, font and text beside it.
const SETUP = `
  const text = args[0];
  const body = document.querySelector('[data-testid="direct-body"] textarea');
  body.value = text;
  body.dispatchEvent(new Event('input', { bubbles: true }));
  await settle();
  const style = getComputedStyle(body);
  const plain = document.createElement('textarea');
  plain.id = 'bench-plain';
  for (const name of ['width', 'height', 'font', 'padding', 'border', 'lineHeight', 'whiteSpace', 'overflowWrap', 'boxSizing']) plain.style[name] = style[name];
  plain.style.background = '#14171c';
  plain.style.color = '#e2e4e9';
  plain.spellcheck = false;
  plain.value = text;
  body.closest('[data-testid="direct-request"]').append(plain);
  await settle();
  return { length: body.value.length, layerLength: document.querySelector('[data-testid="direct-body"] .direct-var-field__layer').textContent.length };`;

// One round: the same keystrokes, in turn, in the body field and the plain area: one inside a
// string in the middle of the text, and one just before the opening brace (the caret then stands
// before "{", whose partner is the last character: the bracket scan crosses the whole text).
const ROUND = `
  const body = document.querySelector('[data-testid="direct-body"] textarea');
  const plain = document.getElementById('bench-plain');
  const middle = body.value.indexOf('value ', body.value.length >> 1) + 6;
  const idleMs = await idle();
  const bodyMiddle = await keystroke(body, middle, 'x');
  const plainMiddle = await keystroke(plain, middle, 'x');
  const bodyBrace = await keystroke(body, 0, ' ');
  const matched = document.querySelectorAll('[data-testid="direct-body"] .vaq-bracket-match').length;
  const plainBrace = await keystroke(plain, 0, ' ');
  return { idleMs, bodyMiddle, plainMiddle, bodyBrace, plainBrace, matched, same: body.value === plain.value };`;

interface Round {
  idleMs: number;
  bodyMiddle: number;
  plainMiddle: number;
  bodyBrace: number;
  plainBrace: number;
  matched: number;
  same: boolean;
}

async function main() {
  const text = bodyText(MB);
  await withBenchApp(async ({ browser }) => {
    await browser.execute(`location.hash = '#/direct';`);
    await browser.$('[data-testid="direct-body"] textarea').waitForExist({ timeout: 20000 });
    const inPage = <T>(body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 300000, 100);
    const setup = await inPage<{ length: number; layerLength: number }>(SETUP, text);
    await waitFor('the text', async () => setup.length > 0, 1000);
    const rounds: Round[] = [];
    for (let round = 0; round <= RUNS; round++) {
      const r = await inPage<Round>(ROUND);
      process.stderr.write(
        `  ${round === 0 ? 'warm-up' : `round ${round}/${RUNS}`}: middle ${fmt(r.bodyMiddle, 1)} / ${fmt(r.plainMiddle, 1)} ms, before "{" ${fmt(r.bodyBrace, 1)} / ${fmt(r.plainBrace, 1)} ms, ${r.matched} brackets marked, texts equal ${r.same}\n`,
      );
      if (round > 0) rounds.push(r);
    }
    const pick = (k: keyof Round) => rounds.map((r) => r[k] as number);
    console.log(`direct query body of ${fmt(setup.length / 1048576, 2)} MB (${setup.length} characters; layer ${setup.layerLength}), median of ${RUNS} rounds, idle frame ${fmt(median(pick('idleMs')), 1)} ms:`);
    for (const [name, b, p] of [
      ['keystroke inside a string mid-text', 'bodyMiddle', 'plainMiddle'],
      ['keystroke before the opening brace (bracket scan over the whole text)', 'bodyBrace', 'plainBrace'],
    ] as const) {
      const body = pick(b);
      const plain = pick(p);
      console.log(`  ${name}`);
      console.log(`    body field ${fmt(median(body), 1)} ms (max ${fmt(Math.max(...body), 1)}, ${body.filter((t) => t > FRAME_MS).length} of ${body.length} over one frame), plain text area ${fmt(median(plain), 1)} ms`);
      console.log(`    ratio of medians ${ratio(median(body), median(plain))}, median of per-round ratios ${pairedRatio(body, plain)}`);
    }
  });
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? (e.stack ?? e.message) : e);
    process.exit(1);
  },
);
