// Groups documents into `_bulk` bodies bounded in bytes and in count.
import type { ImportDocument } from './importDocuments';

export interface BatchLimits {
  maxBytes: number;
  maxDocuments: number;
}

export const DEFAULT_BATCH_LIMITS: BatchLimits = { maxBytes: 5 * 1024 * 1024, maxDocuments: 1000 };

const ASCII = /^[\u0000-\u007f]*$/;

/** The UTF-8 length of a text (a lone surrogate counts as the 3 bytes of its replacement). */
export function utf8Length(text: string): number {
  if (ASCII.test(text)) return text.length;
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 0x80) continue;
    if (code < 0x800) bytes += 1;
    else if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      // A pair: 4 bytes for 2 units.
      bytes += 2;
      i++;
    } else bytes += 2;
  }
  return bytes;
}

/** The bytes a document adds to a bulk body: its action line, its source and two line breaks. */
export function documentBytes(document: ImportDocument): number {
  return utf8Length(document.action) + utf8Length(document.source) + 2;
}

/** The body of a `_bulk` request for these documents. */
export function bulkBody(documents: readonly ImportDocument[]): string {
  const parts: string[] = [];
  for (const document of documents) parts.push(document.action, '\n', document.source, '\n');
  return parts.join('');
}

/**
 * Collects documents until the next one would pass a limit. A document larger than the byte
 * limit on its own still makes a batch of one: the cluster says whether it takes it.
 */
export class BatchCollector {
  private documents: ImportDocument[] = [];
  private bytes = 0;

  constructor(private readonly limits: BatchLimits) {}

  /** Adds a document; returns the batch it completed, if adding it would pass a limit. */
  add(document: ImportDocument): ImportDocument[] | null {
    const size = documentBytes(document);
    let full: ImportDocument[] | null = null;
    if (this.documents.length > 0 && (this.bytes + size > this.limits.maxBytes || this.documents.length >= this.limits.maxDocuments)) {
      full = this.take();
    }
    this.documents.push(document);
    this.bytes += size;
    return full;
  }

  /** Whether the collected documents reach a limit already. */
  get full(): boolean {
    return this.documents.length >= this.limits.maxDocuments || this.bytes >= this.limits.maxBytes;
  }

  get size(): number {
    return this.documents.length;
  }

  /** The collected documents; the collector starts empty again. */
  take(): ImportDocument[] {
    const taken = this.documents;
    this.documents = [];
    this.bytes = 0;
    return taken;
  }
}
