import { describe, expect, it, vi } from 'vitest';
import { cleanSaveName, defaultSaveName, fileExtension, saveTextFileToDownloads, type SaveDialogs } from './saveTextFile';

describe('save file naming', () => {
  it.each([
    // default name, answer, written name
    ['report.csv', 'a/b', 'a_b.csv'],
    ['report.csv', '..hidden', '_hidden.csv'],
    ['report.csv', 'data.json', 'data.json'],
    ['report.csv', '', 'report.csv'],
    ['report.csv', '   ', 'report.csv'],
    ['report.csv', '  spaced name  ', 'spaced name.csv'],
    ['report.csv', '../../etc/passwd', '__.._etc_passwd'],
    ['report.csv', '..\\..\\x', '__.._x'],
    ['report.csv', 'a<b>c:d"e|f?g*h', 'a_b_c_d_e_f_g_h.csv'],
    ['report.csv', 'tab\there\nline\u0000', 'tab_here_line_.csv'],
    ['report.csv', 'name.', 'name..csv'],
    ['report.csv', '.csv', '_csv.csv'],
    ['notes.', 'x', 'x'],
    ['.bashrc', 'x', 'x'],
    ['archive.tar.gz', 'backup', 'backup.gz'],
    ['export.txt', 'x', 'x.txt'],
  ])('default %j, answer %j writes %j', (defaultName, answer, expected) => {
    expect(cleanSaveName(answer, defaultName)).toBe(expected);
  });

  it('replaces a blank default name', () => {
    expect(defaultSaveName('   ')).toBe('export.txt');
    expect(defaultSaveName(' r.csv ')).toBe('r.csv');
  });

  it.each([
    ['a.b', 'b'],
    ['.hidden', null],
    ['trailing.', null],
    ['none', null],
    ['a.b.c', 'c'],
  ])('extension of %j is %j', (name, ext) => {
    expect(fileExtension(name)).toBe(ext);
  });
});

function setup(answer: string | null, failAt?: 'resolveDownloadDir' | 'joinPath' | 'writeTextFile', failure: unknown = new Error('disk full')) {
  const written: Array<[string, string]> = [];
  const bridge = {
    resolveDownloadDir: vi.fn(async () => {
      if (failAt === 'resolveDownloadDir') throw failure;
      return '/home/u/Downloads';
    }),
    joinPath: vi.fn(async (paths: string[]) => {
      if (failAt === 'joinPath') throw failure;
      return paths.join('/');
    }),
    writeTextFile: vi.fn(async (path: string, contents: Uint8Array) => {
      if (failAt === 'writeTextFile') throw failure;
      written.push([path, new TextDecoder().decode(contents)]);
    }),
  };
  const dialogs: SaveDialogs & { prompt: ReturnType<typeof vi.fn>; alert: ReturnType<typeof vi.fn> } = {
    prompt: vi.fn(async () => answer),
    alert: vi.fn(async () => {}),
  };
  const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);
  return { bridge, dialogs, t, written };
}

describe('saving a text file', () => {
  it('prompts with the default name and writes the contents into Downloads', async () => {
    const { bridge, dialogs, t, written } = setup('a/b');
    const saved = await saveTextFileToDownloads(bridge, dialogs, t, { contents: 'x,ü\n', defaultFileName: ' report.csv ' });
    expect(saved).toBe(true);
    expect(dialogs.prompt).toHaveBeenCalledWith('common.saveFilePrompt', 'common.saveFileTitle', 'report.csv');
    expect(written).toEqual([['/home/u/Downloads/a_b.csv', 'x,ü\n']]);
  });

  it('writes nothing when the prompt is cancelled', async () => {
    const { bridge, dialogs, t, written } = setup(null);
    expect(await saveTextFileToDownloads(bridge, dialogs, t, { contents: 'x', defaultFileName: 'r.csv' })).toBe(false);
    expect(bridge.resolveDownloadDir).not.toHaveBeenCalled();
    expect(written).toEqual([]);
  });

  it.each([
    ['resolveDownloadDir', new Error('no Downloads folder'), 'no Downloads folder'],
    ['joinPath', 'bad path', 'bad path'],
    ['writeTextFile', new Error('writeTextFile: path is outside the Downloads folder'), 'path is outside the Downloads folder'],
  ] as const)('shows the failure of %s in an alert and answers false', async (failAt, failure, detail) => {
    const { bridge, dialogs, t } = setup('r.csv', failAt, failure);
    expect(await saveTextFileToDownloads(bridge, dialogs, t, { contents: 'x', defaultFileName: 'r.csv' })).toBe(false);
    expect(dialogs.alert).toHaveBeenCalledWith(`common.saveFileFailed ${JSON.stringify({ detail })}`, 'common.saveFileTitle');
  });
});
