// What the response line says of a reply: its status, how long it took and its size.
import type { HttpResponse } from '../platform/types';

export interface ReplyFacts {
  status: number;
  milliseconds: number;
  /** UTF-8 bytes of the reply's text. */
  bytes: number;
}

/** Bytes of a text in UTF-8, counted without making a copy of it. */
export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  return bytes;
}

export function replyFacts(response: HttpResponse, milliseconds: number): ReplyFacts {
  return { status: response.status, milliseconds: Math.max(0, Math.round(milliseconds)), bytes: utf8Length(response.rawText) };
}
