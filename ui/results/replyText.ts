// A reply whose body is not JSON (the _cat APIs without format=json, plain-text errors, a proxy's
// HTML page) is shown as its text, one screen line per text line. A long text is drawn a window
// of lines at a time, so it needs an index of where each line starts.

/** The reply's text when its body is not JSON; null for a JSON reply and for an empty body. */
export function textOfReply(reply: { data: unknown; rawText: string }): string | null {
  // The transport hands over the text itself as `data` when it does not parse as JSON. A reply
  // that is a JSON string parses to its value without the quotes, so it never equals its text.
  return reply.rawText !== '' && reply.data === reply.rawText ? reply.rawText : null;
}

/** Lines of a text: line i runs from `starts[i]` up to its line feed at `starts[i + 1] - 1`. */
export interface TextLines {
  count: number;
  /** `count + 1` offsets; the last one is one past the end of the text. */
  starts: Uint32Array;
  /** Length of the longest line, in UTF-16 code units, and which line that is. */
  longest: number;
  longestLine: number;
}

const CARRIAGE_RETURN = 13;

/** Splits at line feeds; a final line feed ends the last line rather than starting an empty one. */
export function indexLines(text: string): TextLines {
  let starts = new Uint32Array(1024);
  let count = 0;
  let longest = 0;
  let longestLine = 0;
  let start = 0;
  const push = (offset: number) => {
    if (count === starts.length) {
      const grown = new Uint32Array(starts.length * 2);
      grown.set(starts);
      starts = grown;
    }
    starts[count++] = offset;
  };
  for (;;) {
    const feed = text.indexOf('\n', start);
    if (feed === -1 && start === text.length && count > 0) break;
    const end = feed === -1 ? text.length : feed;
    push(start);
    if (end - start > longest) {
      longest = end - start;
      longestLine = count - 1;
    }
    start = end + 1;
    if (feed === -1) break;
  }
  const lines = count;
  push(start);
  return { count: lines, starts: starts.subarray(0, count), longest, longestLine };
}

/** Line i without its line break, cut to `cap` code units; `cut` says whether anything was left out. */
export function lineAt(text: string, lines: TextLines, i: number, cap: number): { text: string; cut: boolean } {
  const start = lines.starts[i];
  let end = lines.starts[i + 1] - 1;
  if (end > start && text.charCodeAt(end - 1) === CARRIAGE_RETURN) end--;
  const cut = end - start > cap;
  return { text: text.slice(start, cut ? start + cap : end), cut };
}
