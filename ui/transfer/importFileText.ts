// The text of a chosen file, read from its stream piece by piece: nothing is loaded whole.

export interface TextPiece {
  text: string;
  /** Bytes of the file read so far, this piece included. */
  bytesRead: number;
}

/**
 * Decodes a byte stream as UTF-8 (a character split across pieces is carried over; malformed
 * bytes become U+FFFD; a leading BOM is dropped). Stopping early cancels the stream.
 */
export async function* streamText(stream: ReadableStream<Uint8Array>): AsyncGenerator<TextPiece> {
  const reader = stream.getReader();
  const decoder = new TextDecoder('utf-8');
  let bytesRead = 0;
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      bytesRead += value.byteLength;
      const text = decoder.decode(value, { stream: true });
      if (text !== '') yield { text, bytesRead };
    }
    finished = true;
    const rest = decoder.decode();
    if (rest !== '') yield { text: rest, bytesRead };
  } finally {
    if (!finished) await reader.cancel().catch(() => undefined);
    reader.releaseLock();
  }
}
