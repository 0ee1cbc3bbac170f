// Failures of the HTTP transport that a caller may want to tell apart from a network failure.

/** The request's AbortSignal fired; the host request was cancelled and its handles released. */
export class RequestCancelledError extends Error {
  constructor(message: string, options?: ErrorOptions) {
    super(message, options);
    this.name = 'RequestCancelledError';
  }
}

/** The reply's body grew beyond the limit for a reply the interface reads whole; it was cancelled. */
export class ReplyTooLargeError extends Error {
  constructor(
    message: string,
    readonly limitBytes: number,
  ) {
    super(message);
    this.name = 'ReplyTooLargeError';
  }
}
