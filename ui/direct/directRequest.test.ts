import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import {
  directCurlText,
  directFullUrl,
  directRequestText,
  emptyDirectRequest,
  expandedBody,
  prettyJsonText,
  readDirectRequest,
  substituteVariables,
  type DirectRequest,
  type DirectVariable,
} from './directRequest';

const vars = (...pairs: [string, string][]): DirectVariable[] => pairs.map(([name, value]) => ({ name, value }));
const req = (fields: Partial<DirectRequest>): DirectRequest => ({ ...emptyDirectRequest(), ...fields });

describe('substituteVariables', () => {
  it.each([
    ['index variable takes direct_index', req({ direct_index: 'logs', direct_query_variables: vars(['index', 'ignored']) }), '<index>/_search', 'logs/_search'],
    ['blanks around the name still make the index variable', req({ direct_index: 'logs', direct_query_variables: vars([' index ', '']) }), '<index>', 'logs'],
    ['Index with a capital is an ordinary variable', req({ direct_index: 'logs', direct_query_variables: vars(['Index', 'X']) }), '<Index>/<index>', 'X/<index>'],
    ['unknown tokens stay', req({}), '<foo>/_doc', '<foo>/_doc'],
    ['empty value', req({ direct_query_variables: vars(['a', '']) }), '<a>/_doc', '/_doc'],
    ['first of equal names wins', req({ direct_query_variables: vars(['a', '1'], ['a', '2']) }), '<a>-<a>', '1-1'],
    ['later token inside an earlier value is expanded', req({ direct_query_variables: vars(['a', '<b>'], ['b', 'x']) }), '<a>', 'x'],
    ['earlier token inside a later value is kept', req({ direct_query_variables: vars(['b', 'x'], ['a', '<b>']) }), '<a>', '<b>'],
    ['a value holding its own token is not expanded again', req({ direct_query_variables: vars(['a', '<a><a>']) }), '<a>', '<a><a>'],
    ['replacement patterns are plain text', req({ direct_query_variables: vars(['a', "$&$'$`$$"]) }), '[<a>]', "[$&$'$`$$]"],
    ['blank names are skipped', req({ direct_query_variables: vars(['  ', 'v']) }), '<>< >', '<>< >'],
    ['names with a space are substituted', req({ direct_query_variables: vars(['a b', 'v']) }), '<a b>', 'v'],
    ['values are not trimmed', req({ direct_index: ' x ', direct_query_variables: vars(['index', '']) }), '<index>', ' x '],
  ])('%s', (_name, request, source, expected) => {
    expect(substituteVariables(request, source)).toBe(expected);
  });
});

describe('directFullUrl', () => {
  const index = vars(['index', '']);
  it.each([
    ['the documented example', 'http://127.0.0.1:9200/', req({ direct_url: '<index>/_search', direct_index: 'logs', direct_query_variables: index }), 'http://127.0.0.1:9200/logs/_search'],
    ['empty token leaves a leading slash, removed once', 'h:1', req({ direct_url: '<a>/_doc', direct_query_variables: vars(['a', '']) }), 'h:1/_doc'],
    ['two leading slashes keep one', 'h:1', req({ direct_url: '//x' }), 'h:1//x'],
    ['two trailing host slashes keep one', '127.0.0.1:9200//', req({ direct_url: 'x' }), '127.0.0.1:9200//x'],
    ['empty path gives the host part alone', ' h:1/ ', req({ direct_url: '   ' }), 'h:1'],
    ['path is trimmed before substitution but not after', 'h', req({ direct_url: ' <a> ', direct_query_variables: vars(['a', ' p ']) }), 'h/ p '],
    ['no scheme is added', 'localhost:9200', req({ direct_url: '_cat' }), 'localhost:9200/_cat'],
  ])('%s', (_name, host, request, expected) => {
    expect(directFullUrl(host, request)).toBe(expected);
  });
});

describe('expandedBody', () => {
  it.each([
    ['blank body is no body', '  \n ', [], { ok: true, body: null }],
    ['substituted text is returned as is, not re-serialised', ' {"a": <n>} ', vars(['n', '5']), { ok: true, body: '{"a": 5}' }],
    ['newline-delimited documents are refused', '{"a":1}\n{"b":2}', [], { ok: false }],
    ['an unknown bare token is refused', '{"a": <n>}', [], { ok: false }],
  ])('%s', (_name, body, variables, expected) => {
    expect(expandedBody(req({ direct_query: body, direct_query_variables: variables as DirectVariable[] }))).toEqual(expected);
  });
});

describe('prettyJsonText', () => {
  it.each([
    ['   ', ''],
    ['{"a":1,"b":[],"c":{}}', '{\n  "a": 1,\n  "b": [],\n  "c": {}\n}'],
    ['[1]', '[\n  1\n]'],
    ['"s"', '"s"'],
    ['{"a":', null],
  ])('%j', (source, expected) => {
    expect(prettyJsonText(source)).toBe(expected);
  });
});

describe('directRequestText', () => {
  it.each([
    ['no body', req({ direct_query_type: 'GET', direct_url: '_cat/indices' }), 'GET h/_cat/indices\n'],
    ['JSON body is pretty, whatever the method', req({ direct_query_type: 'DELETE', direct_url: 'x', direct_query: '{"a":<v>}', direct_query_variables: vars(['v', '1']) }), 'DELETE h/x\n{\n  "a": 1\n}\n'],
    ['non-JSON body is shown substituted', req({ direct_url: 'x', direct_query: ' a <v> ', direct_query_variables: vars(['v', 'b']) }), 'POST h/x\na b\n'],
  ])('%s', (_name, request, expected) => {
    expect(directRequestText('h', request)).toBe(expected);
  });
});

describe('directCurlText', () => {
  it.each([
    ['form A alone for an empty path', req({ direct_query_type: 'GET', direct_query: '{"a":1}' }), 'curl -sS -X GET "<host>/<path>" \\'],
    [
      'forms A, C and D for an empty path with a body',
      req({ direct_query: '{}' }),
      'curl -sS -X POST "<host>/<path>" \\\n  -H "Content-Type: application/json" \\\n  --data \'<json>\'',
    ],
    ['form B without a body', req({ direct_query_type: 'DELETE', direct_url: 'logs', direct_query: '{"x":1}' }), 'curl -sS -X DELETE "h/logs"'],
    ['HEAD is asked with -I, which does not wait for a body', req({ direct_query_type: 'HEAD', direct_url: 'logs' }), 'curl -sS -I "h/logs"'],
    ['form A for HEAD', req({ direct_query_type: 'HEAD' }), 'curl -sS -I "<host>/<path>" \\'],
    ['form B for a blank body', req({ direct_query_type: 'PUT', direct_url: 'logs', direct_query: '  ' }), 'curl -sS -X PUT "h/logs"'],
    [
      'forms B, C and D with the pretty body and escaped apostrophes',
      req({ direct_url: '<index>/_doc', direct_index: 'i', direct_query: '{"t":"it\'s"}', direct_query_variables: vars(['index', '']) }),
      'curl -sS -X POST "h/i/_doc" \\\n  -H "Content-Type: application/json" \\\n  --data \'{\n  "t": "it\'\\\'\'s"\n}\'',
    ],
    ['non-JSON body is sent as substituted text', req({ direct_url: 'x', direct_query: 'a b' }), 'curl -sS -X POST "h/x" \\\n  -H "Content-Type: application/json" \\\n  --data \'a b\''],
    ['a URL with brackets or braces turns curl\'s globbing off', req({ direct_query_type: 'GET', direct_url: 'logs-{a,b}/_search?q=[1]' }), 'curl -sS -g -X GET "h/logs-{a,b}/_search?q=[1]"'],
    ['a URL with shell characters is single-quoted', req({ direct_query_type: 'GET', direct_url: 'a$(id)"`' }), "curl -sS -X GET 'h/a$(id)\"`'"],
  ])('%s', (_name, request, expected) => {
    expect(directCurlText('h', request)).toBe(expected);
  });

  // The command runs in a real shell with curl replaced by a function that prints its arguments:
  // whatever the request holds, curl receives it verbatim and nothing else runs.
  const hostile = `it's "q" $HOME \`touch /tmp/zt-pwn\` $(touch /tmp/zt-pwn) \\ ! \n second line`;
  it.each([
    ['hostile body', req({ direct_url: 'x', direct_query: JSON.stringify({ v: hostile }) }), ['-sS', '-X', 'POST', 'h/x', '-H', 'Content-Type: application/json', '--data', JSON.stringify({ v: hostile }, null, 2)]],
    ['hostile non-JSON body', req({ direct_url: 'x', direct_query: hostile }), ['-sS', '-X', 'POST', 'h/x', '-H', 'Content-Type: application/json', '--data', hostile.trim()]],
    ['hostile path', req({ direct_query_type: 'GET', direct_url: `a/${hostile}`.trim() }), ['-sS', '-X', 'GET', `h/a/${hostile.trim()}`]],
    ['hostile method word', req({ direct_query_type: 'GET;touch /tmp/zt-pwn', direct_url: 'x' }), ['-sS', '-X', 'GET;touch /tmp/zt-pwn', 'h/x']],
  ])('%s stays one inert command', (_name, request, args) => {
    const script = `curl() { printf '%s\\0' "$@"; }\n${directCurlText('h', request)}\n`;
    const out = execFileSync('bash', ['-c', script], { encoding: 'utf8' });
    expect(out.split('\0').slice(0, -1)).toEqual(args);
    expect(() => execFileSync('test', ['-e', '/tmp/zt-pwn'])).toThrow();
  });
});

describe('every re-print of the body keeps its numbers and keys as written', () => {
  const body = '{"term":{"id":12345678901234567890},"a":1,"a":-0.0,"e":1e400}';
  const pretty = '{\n  "term": {\n    "id": 12345678901234567890\n  },\n  "a": 1,\n  "a": -0.0,\n  "e": 1e400\n}';
  const request = req({ direct_url: 'x/_search', direct_query: body });
  it.each([
    ['the pretty body', () => prettyJsonText(body), pretty],
    ['the request text of the history', () => directRequestText('h', request), `POST h/x/_search\n${pretty}\n`],
    ['the command line', () => directCurlText('h', request), `curl -sS -X POST "h/x/_search" \\\n  -H "Content-Type: application/json" \\\n  --data '${pretty}'`],
  ])('%s', (_name, print, expected) => {
    expect(print()).toBe(expected);
  });
});

describe('readDirectRequest', () => {
  it.each([
    ['not an object', 'junk', emptyDirectRequest()],
    ['fields of the wrong type take defaults', { direct_query_type: 5, direct_index: null, direct_url: ['x'], direct_query: {} }, emptyDirectRequest()],
    ['method outside the five becomes POST; a known one is kept', { direct_query_type: 'get' }, req({ direct_query_type: 'GET' })],
    ['unknown method word', { direct_query_type: 'PATCH' }, req({})],
    [
      'variables: non-text members become empty text; non-array gives none',
      { direct_url: 'u', direct_query_variables: [{ name: 'a', value: 1 }, null, { name: ['x'], value: 'v' }] },
      req({ direct_url: 'u', direct_query_variables: vars(['a', ''], ['', ''], ['', 'v']) }),
    ],
    ['variables not a list', { direct_query_variables: { name: 'a' } }, req({})],
  ])('%s', (_name, raw, expected) => {
    expect(readDirectRequest(raw)).toEqual(expected);
  });
});
