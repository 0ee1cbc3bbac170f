// Typing in the direct query's body editor, in the running application: one keystroke (the
// engine's own text insertion at the caret → the frame painted) in a body of 1 KB, 1 MB and 10 MB,
// and opening a 10 MB body in the editor (the request replaced, as a history entry or template
// does → the frame painted) against JSON.parse of the same text. Timed in one run; prints times
// and ratios, never passes or fails.
//   cd e2e && node --import tsx ../bench/ui-app/direct-body-typing.ts [--runs 15]
import { fmt, median, numberOption, ratio, runInPage, withBenchApp } from '../lib/benchTools.js';

const RUNS = Math.round(numberOption('--runs', 15));
const FRAME_MS = 1000 / 60;
const SIZES: [string, number][] = [
  ['1 KB', 1024],
  ['1 MB', 1024 * 1024],
  ['10 MB', 10 * 1024 * 1024],
];

/** A pretty-printed search body of about `bytes` characters with variable tokens inside strings. */
function bodyText(bytes: number): string {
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
  const sample = make(100).length / 100;
  return make(Math.max(1, Math.round(bytes / sample)));
}

const PAGE_HELPERS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const settle = async () => { await painted(); await sleep(150); await painted(); };
  const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
  const store = pinia._s.get('direct-query');
  const editor = () => document.querySelector('[data-testid="direct-body"]');
  const view = () => editor().cmTile.root.view;`;

// The request's body replaced (as a history entry or a template puts one in), until painted;
// then JSON.parse of the same text.
const OPEN = `
  const text = args[0];
  store.query.direct_query = '';
  await settle();
  const started = performance.now();
  store.query.direct_query = text;
  const openMs = (await painted()) - started;
  await settle();
  const parseStarted = performance.now();
  JSON.parse(text);
  const parseMs = performance.now() - parseStarted;
  return { openMs, parseMs, length: view().state.doc.length };`;

// One keystroke inside a string in the middle of the text: the caret put there, the character
// inserted by the engine as typing does, the frame painted.
const KEYSTROKE = `
  const v = view();
  const text = v.state.doc;
  const middle = text.toString().indexOf('value ', text.length >> 1) + 6;
  v.focus();
  v.dispatch({ selection: { anchor: middle }, scrollIntoView: true });
  // The previous keystroke's text reaches the store, and its check, once typing pauses: not in this one's frame.
  await sleep(900);
  await settle();
  const started = performance.now();
  document.execCommand('insertText', false, 'x');
  const ms = (await painted()) - started;
  return { ms, inserted: v.state.doc.sliceString(middle, middle + 1) === 'x' };`;

async function main() {
  await withBenchApp(async ({ browser }) => {
    await browser.execute(`location.hash = '#/direct';`);
    await browser.$('[data-testid="direct-request"] button[data-tab="editor"]').waitForExist({ timeout: 20000 });
    await browser.$('[data-testid="direct-request"] button[data-tab="editor"]').click();
    await browser.$('[data-testid="direct-body"]').waitForExist({ timeout: 20000 });
    const inPage = <T>(body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS, body, values, 300000, 100);
    const keystrokes = new Map<string, number[]>();
    let open: { openMs: number[]; parseMs: number[] } = { openMs: [], parseMs: [] };
    for (const [name, bytes] of SIZES) {
      const text = bodyText(bytes);
      const rounds = name === '10 MB' ? 5 : 1;
      for (let i = 0; i < rounds; i++) {
        const opened = await inPage<{ openMs: number; parseMs: number; length: number }>(OPEN, text);
        if (name === '10 MB') open = { openMs: [...open.openMs, opened.openMs], parseMs: [...open.parseMs, opened.parseMs] };
      }
      const times: number[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const r = await inPage<{ ms: number; inserted: boolean }>(KEYSTROKE);
        if (!r.inserted) throw new Error(`the keystroke did not reach the ${name} body`);
        if (round > 0) times.push(r.ms);
      }
      keystrokes.set(name, times);
      process.stderr.write(`  ${name}: ${text.length} characters, keystroke median ${fmt(median(times), 1)} ms\n`);
    }
    const base = median(keystrokes.get('1 KB')!);
    console.log(`direct query body editor, median of ${RUNS} keystrokes each (one frame is ${fmt(FRAME_MS, 1)} ms):`);
    for (const [name] of SIZES) {
      const times = keystrokes.get(name)!;
      console.log(`  keystroke in a ${name} body: ${fmt(median(times), 1)} ms (max ${fmt(Math.max(...times), 1)}, ${times.filter((t) => t > FRAME_MS).length} of ${times.length} over one frame), ${ratio(median(times), base)} the 1 KB keystroke`);
    }
    console.log(`  opening a 10 MB body: ${fmt(median(open.openMs), 1)} ms, JSON.parse of it ${fmt(median(open.parseMs), 1)} ms: ${ratio(median(open.openMs), median(open.parseMs))} (median of 5)`);
  });
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Error ? (e.stack ?? e.message) : e);
    process.exit(1);
  },
);
