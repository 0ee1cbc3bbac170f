import { describe, expect, it } from 'vitest';
import { hostFailureText, withoutOperationName } from './hostErrorText';

describe('host error texts', () => {
  it.each([
    ["httpSend: Couldn't resolve host name: Could not resolve host: nohost.invalid", "Couldn't resolve host name: Could not resolve host: nohost.invalid"],
    ['readCredential: credential store is not available: locked', 'credential store is not available: locked'],
    ['httpSend: ', ''],
    // Texts that only look like "name: text" keep their beginning.
    ['operation not allowed: checkForUpdate', 'operation not allowed: checkForUpdate'],
    ['HTTP 500: upstream failed', 'HTTP 500: upstream failed'],
    ['toString: inherited names are no operations', 'toString: inherited names are no operations'],
    ['httpSend:no blank', 'httpSend:no blank'],
    [' httpSend: leading blank', ' httpSend: leading blank'],
  ])('%j reads %j', (text, shown) => {
    expect(withoutOperationName(text)).toBe(shown);
  });

  it.each<[unknown, string]>([
    [new Error('writeTextFile: path is a symbolic link'), 'path is a symbolic link'],
    ['httpFetch: URL scheme is not allowed (only http and https): ftp://x/', 'URL scheme is not allowed (only http and https): ftp://x/'],
    [{ message: 'joinPath: bad piece' }, 'bad piece'],
    [null, ''],
    [42, '42'],
  ])('reads the thrown value %j', (thrown, shown) => {
    expect(hostFailureText(thrown)).toBe(shown);
  });
});
