/**
 * Called after a successful connect to a host other than the previously connected one, with
 * that previous host (null on the first connect).
 */
export async function onHostConnected(_previousHost: string | null): Promise<void> {}
