/** Looks for a newer version on the web site. Nothing to check against yet. */
export async function runUpdateCheck(): Promise<void> {}
