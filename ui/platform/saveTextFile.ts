// Saving a text export into the Downloads folder under a name the user confirms.
import type { TranslateKey } from '../i18n/messageKeys';
import type { HostBridge } from './hostBridge';
import type { SaveTextFileOptions } from './types';
import { hostFailureText } from './hostErrorText';

export interface SaveDialogs {
  prompt(message: string, title?: string, initial?: string): Promise<string | null>;
  alert(message: string, title?: string): Promise<void>;
}

const FALLBACK_NAME = 'export.txt';
// Characters no file name may hold on the supported systems, and control characters.
const FORBIDDEN_CHARACTERS = /[<>:"/\\|?*\u0000-\u001f]/g;

export function defaultSaveName(defaultFileName: string): string {
  return defaultFileName.trim() || FALLBACK_NAME;
}

/** The text after the last "." when that "." is neither first nor last; otherwise null. */
export function fileExtension(name: string): string | null {
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1) : null;
}

/** Turns the user's answer into a plain file name that stays inside its folder. */
export function cleanSaveName(answer: string, defaultName: string): string {
  const name = (answer.trim() || defaultName).replace(FORBIDDEN_CHARACTERS, '_').replace(/^\.+/, '_');
  const defaultExtension = fileExtension(defaultName);
  return fileExtension(name) === null && defaultExtension !== null ? `${name}.${defaultExtension}` : name;
}

export async function saveTextFileToDownloads(
  bridge: Pick<HostBridge, 'resolveDownloadDir' | 'joinPath' | 'writeTextFile'>,
  dialogs: SaveDialogs,
  t: TranslateKey,
  options: SaveTextFileOptions,
): Promise<boolean> {
  const defaultName = defaultSaveName(options.defaultFileName ?? '');
  const title = t('common.saveFileTitle');
  const answer = await dialogs.prompt(t('common.saveFilePrompt'), title, defaultName);
  if (answer === null) return false;
  const fileName = cleanSaveName(answer, defaultName);
  try {
    const folder = await bridge.resolveDownloadDir();
    const path = await bridge.joinPath([folder, fileName]);
    await bridge.writeTextFile(path, new TextEncoder().encode(options.contents));
    return true;
  } catch (error) {
    const detail = hostFailureText(error) || String(error);
    await dialogs.alert(t('common.saveFileFailed', { detail }), title);
    return false;
  }
}
