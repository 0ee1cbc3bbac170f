// A whole request pasted into the path field: a console line ("GET _cat/indices?v"), a console
// block with its JSON body on the next lines, or a curl command line.
import { normalizeHost } from '../servers/hostText';
import { DIRECT_METHODS, type DirectMethod } from './directRequest';

export interface PastedRequest {
  method: DirectMethod;
  /** Relative to the cluster: no host, no leading "/". */
  path: string;
  body: string;
  /** The host a pasted address named when it is not the connected one; it is not used. */
  droppedHost: string | null;
}

/** Beyond this a paste is taken as text, not read as a request. */
export const PASTE_READ_LIMIT = 1024 * 1024;

const METHOD_LINE = /^\s*([A-Z]+)[ \t]+(\S*)[ \t]*(?:\r?\n([\s\S]*))?$/;

function isMethod(word: string): word is DirectMethod {
  return (DIRECT_METHODS as readonly string[]).includes(word);
}

/** The path of an address relative to the cluster, and its host when it names one. */
function splitAddress(address: string): { host: string | null; path: string } {
  if (/^[a-z][a-z\d+.-]*:\/\//i.test(address) || /^[^/\s]+:\d+(\/|$)/.test(address) || /^localhost(\/|$)/.test(address)) {
    const withScheme = /^[a-z][a-z\d+.-]*:\/\//i.test(address) ? address : `http://${address}`;
    try {
      const url = new URL(withScheme);
      return { host: `${url.protocol}//${url.host}`, path: `${url.pathname}${url.search}`.replace(/^\/+/, '') };
    } catch {
      return { host: null, path: address.replace(/^\/+/, '') };
    }
  }
  return { host: null, path: address.replace(/^\/+/, '') };
}

function droppedHostOf(host: string | null, connectedHost: string): string | null {
  if (host === null) return null;
  return normalizeHost(host).toLowerCase() === normalizeHost(connectedHost).toLowerCase() ? null : host;
}

/** Words of a shell command line: quotes, backslash escapes and line continuations as a shell reads them. */
export function shellWords(line: string): string[] | null {
  const words: string[] = [];
  let word: string | null = null;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (c === '\\' && (line[i + 1] === '\n' || (line[i + 1] === '\r' && line[i + 2] === '\n'))) {
      i += line[i + 1] === '\r' ? 2 : 1;
      continue;
    }
    if (/\s/.test(c)) {
      if (word !== null) words.push(word);
      word = null;
      continue;
    }
    word ??= '';
    if (c === "'") {
      const end = line.indexOf("'", i + 1);
      if (end === -1) return null;
      word += line.slice(i + 1, end);
      i = end;
    } else if (c === '"') {
      let j = i + 1;
      for (; j < line.length && line[j] !== '"'; j++) {
        if (line[j] === '\\' && '"\\$`\n'.includes(line[j + 1] ?? '')) j++;
        word += line[j];
      }
      if (j >= line.length) return null;
      i = j;
    } else if (c === '\\') {
      word += line[++i] ?? '';
    } else {
      word += c;
    }
  }
  if (word !== null) words.push(word);
  return words;
}

const DATA_OPTIONS = new Set(['-d', '--data', '--data-raw', '--data-binary', '--data-ascii', '--json']);
/** curl options that take the next word as their value and mean nothing to the request here. */
const VALUED_OPTIONS = new Set([
  '-H', '--header', '-u', '--user', '-o', '--output', '-w', '--write-out', '-A', '--user-agent', '-e', '--referer',
  '--cacert', '--capath', '-E', '--cert', '--key', '-m', '--max-time', '--connect-timeout', '-b', '--cookie', '-c',
  '--cookie-jar', '-x', '--proxy', '--resolve', '-K', '--config', '--retry', '-T', '--upload-file',
]);

function readCurl(text: string, connectedHost: string): PastedRequest | null {
  const words = shellWords(text.trim());
  if (!words || words[0] !== 'curl') return null;
  let method: string | null = null;
  let address: string | null = null;
  const bodies: string[] = [];
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === '-X' || word === '--request') method = words[++i] ?? null;
    else if (word.startsWith('-X') && word.length > 2) method = word.slice(2);
    else if (word.startsWith('--request=')) method = word.slice('--request='.length);
    else if (DATA_OPTIONS.has(word)) bodies.push(words[++i] ?? '');
    else if (VALUED_OPTIONS.has(word)) i++;
    else if (word === '--url') address = words[++i] ?? null;
    else if (!word.startsWith('-') && address === null) address = word;
  }
  if (address === null) return null;
  const body = bodies.join('&');
  const upper = (method ?? (bodies.length > 0 ? 'POST' : 'GET')).toUpperCase();
  if (!isMethod(upper)) return null;
  const { host, path } = splitAddress(address);
  return { method: upper, path, body, droppedHost: droppedHostOf(host, connectedHost) };
}

/** The request a pasted text holds, or null when it is to be pasted as text. */
export function readPastedRequest(text: string, connectedHost: string): PastedRequest | null {
  if (text.length > PASTE_READ_LIMIT) return null;
  if (/^\s*curl\s/.test(text)) return readCurl(text, connectedHost);
  const match = METHOD_LINE.exec(text);
  if (!match || !isMethod(match[1])) return null;
  const { host, path } = splitAddress(match[2]);
  return { method: match[1], path, body: (match[3] ?? '').trim(), droppedHost: droppedHostOf(host, connectedHost) };
}
