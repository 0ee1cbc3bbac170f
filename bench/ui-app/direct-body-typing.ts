// Typing in the direct query's body editor, in the running application: one keystroke (the
// engine's own text insertion at the caret → the frame painted) in a body of 1 KB, 1 MB and 10 MB,
// and opening a 10 MB body in the editor (the request replaced, as a history entry or template
// does → the frame painted) against JSON.parse of the same text. A keystroke's page work is its
// task (the insertion, the editor's update and whatever the page runs on it before the task ends)
// plus the frame it causes up to the end of style and layout; the time to paint is printed apart.
// Timed in one run; prints times and ratios, never passes or fails. `--profile` adds where the
// page work goes, per part of the editor.
//   cd e2e && node --import tsx ../bench/ui-app/direct-body-typing.ts [--runs 15] [--profile] [--sizes "1 MB"] [--css RULES]
import { EDITOR_PROFILER } from './editor-profiler.js';
import { TASK_WATCH, addStyle, flag, fmt, median, numberOption, ratio, runInPage, textOption, withBenchApp } from '../lib/benchTools.js';

const RUNS = Math.round(numberOption('--runs', 15));
const PROFILE = flag('--profile');
const FRAME_MS = 1000 / 60;
const ALL_SIZES: [string, number][] = [
  ['1 KB', 1024],
  ['1 MB', 1024 * 1024],
  ['10 MB', 10 * 1024 * 1024],
];
// `--sizes "1 KB,1 MB"` times only these (the 1 KB one is always the reference).
const SIZES = ALL_SIZES.filter(([name]) => name === '1 KB' || !textOption('--sizes') || textOption('--sizes').split(',').includes(name));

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
  const stopProfile = args[1] ? startProfile(view()) : null;
  const started = performance.now();
  store.query.direct_query = text;
  const openMs = (await painted()) - started;
  const parts = stopProfile ? stopProfile() : null;
  await settle();
  const parseStarted = performance.now();
  JSON.parse(text);
  const parseMs = performance.now() - parseStarted;
  return { openMs, parseMs, parts, length: view().state.doc.length };`;

// One keystroke inside a string in the middle of the text: the caret put there, the character
// inserted by the engine as typing does. Timed: the task (up to the end of the promise jobs it
// queues), the next frame's callbacks, style and layout (the page work), and the paint after.
const KEYSTROKE = `
  const v = view();
  const half = v.state.doc.length >> 1;
  // Found without making the whole text a string: that garbage would be collected in the timed keystroke.
  const middle = half + v.state.doc.sliceString(half, half + 4000).indexOf('value ') + 6;
  v.focus();
  v.dispatch({ selection: { anchor: middle }, scrollIntoView: true });
  // The previous keystroke's text reaches the store, and its check, once typing pauses: not in this one's frame.
  await sleep(900);
  await settle();
  const stopProfile = args[0] ? startProfile(v) : null;
  let frameStart = 0;
  requestAnimationFrame(() => { frameStart = performance.now(); });
  const started = performance.now();
  document.execCommand('insertText', false, 'x');
  for (let i = 0; i < 20; i++) await null;
  const scriptMs = performance.now() - started;
  // How long the page's thread was held between this task and the frame (work no script of the page does).
  const stopWatch = watchTasks();
  const frameMs = await new Promise((resolve) => requestAnimationFrame(() => {
    document.documentElement.getBoundingClientRect();
    resolve(performance.now() - frameStart);
  }));
  const heldMs = stopWatch();
  const frameEnd = performance.now();
  const paintedAt = await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  });
  const parts = stopProfile ? stopProfile() : null;
  return { ms: paintedAt - started, workMs: scriptMs + frameMs, scriptMs, frameMs, heldMs, paintMs: paintedAt - frameEnd, parts,
    inserted: v.state.doc.sliceString(middle, middle + 1) === 'x' };`;

interface Keystroke {
  ms: number;
  workMs: number;
  scriptMs: number;
  frameMs: number;
  heldMs: number;
  paintMs: number;
  parts: Record<string, number> | null;
  inserted: boolean;
}

async function main() {
  await withBenchApp(async ({ browser }) => {
    await browser.execute(`location.hash = '#/direct';`);
    await browser.$('[data-testid="direct-request"] button[data-tab="editor"]').waitForExist({ timeout: 20000 });
    await browser.$('[data-testid="direct-request"] button[data-tab="editor"]').click();
    await browser.$('[data-testid="direct-body"]').waitForExist({ timeout: 20000 });
    // `--css RULES` tries a style change without a rebuild.
    await addStyle(browser, textOption('--css'));
    const inPage = <T>(body: string, ...values: unknown[]) => runInPage<T>(browser, PAGE_HELPERS + EDITOR_PROFILER + TASK_WATCH, body, values, 300000, 100);
    const keystrokes = new Map<string, Keystroke[]>();
    let open: { openMs: number[]; parseMs: number[] } = { openMs: [], parseMs: [] };
    const openParts = new Map<string, number[]>();
    for (const [name, bytes] of SIZES) {
      const text = bodyText(bytes);
      const rounds = name === '10 MB' ? 5 : 1;
      for (let i = 0; i < rounds; i++) {
        const opened = await inPage<{ openMs: number; parseMs: number; parts: Record<string, number> | null; length: number }>(OPEN, text, PROFILE);
        if (name !== '10 MB') continue;
        open = { openMs: [...open.openMs, opened.openMs], parseMs: [...open.parseMs, opened.parseMs] };
        for (const [key, ms] of Object.entries(opened.parts ?? {})) openParts.set(key, [...(openParts.get(key) ?? []), ms]);
      }
      const rounds_: Keystroke[] = [];
      for (let round = 0; round <= RUNS; round++) {
        const r = await inPage<Keystroke>(KEYSTROKE, PROFILE);
        if (!r.inserted) throw new Error(`the keystroke did not reach the ${name} body`);
        if (round > 0) rounds_.push(r);
      }
      keystrokes.set(name, rounds_);
      process.stderr.write(`  ${name}: ${text.length} characters, page work median ${fmt(median(rounds_.map((r) => r.workMs)), 1)} ms\n`);
    }
    const of = (name: string, pick: (k: Keystroke) => number) => keystrokes.get(name)!.map(pick);
    const baseWork = median(of('1 KB', (k) => k.workMs));
    const basePainted = median(of('1 KB', (k) => k.ms));
    console.log(`direct query body editor, median of ${RUNS} keystrokes each (one frame is ${fmt(FRAME_MS, 1)} ms):`);
    for (const [name] of SIZES) {
      const work = of(name, (k) => k.workMs);
      const painted = of(name, (k) => k.ms);
      console.log(
        `  keystroke in a ${name} body: page work ${fmt(median(work), 1)} ms (task ${fmt(median(of(name, (k) => k.scriptMs)), 1)} + frame ${fmt(median(of(name, (k) => k.frameMs)), 1)}; max ${fmt(Math.max(...work), 1)}, ${work.filter((t) => t > FRAME_MS).length} of ${work.length} over one frame), ${ratio(median(work), baseWork)} the 1 KB keystroke; to painted ${fmt(median(painted), 1)} ms (paint ${fmt(median(of(name, (k) => k.paintMs)), 1)}; the page's thread held up to ${fmt(median(of(name, (k) => k.heldMs)), 1)} ms at once before the frame), ${ratio(median(painted), basePainted)}`,
      );
    }
    if (open.openMs.length > 0) console.log(`  opening a 10 MB body: ${fmt(median(open.openMs), 1)} ms, JSON.parse of it ${fmt(median(open.parseMs), 1)} ms: ${ratio(median(open.openMs), median(open.parseMs))} (median of 5)`);
    if (PROFILE) {
      console.log(`  where opening a 10 MB body goes (median ms):`);
      for (const [key, times] of [...openParts].sort((a, b) => median(b[1]) - median(a[1])).slice(0, 16)) console.log(`    ${fmt(median(times), 2).padStart(7)}  ${key}`);
      for (const [name] of SIZES) {
        const parts = new Map<string, number[]>();
        for (const k of keystrokes.get(name)!) for (const [key, ms] of Object.entries(k.parts ?? {})) parts.set(key, [...(parts.get(key) ?? []), ms]);
        console.log(`  where a ${name} keystroke's time goes (median ms):`);
        for (const [key, times] of [...parts].sort((a, b) => median(b[1]) - median(a[1])).slice(0, 16)) console.log(`    ${fmt(median(times), 2).padStart(7)}  ${key}`);
      }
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
