// Addresses of the real test clusters that scripts/test-e2e.sh starts (testcluster/start.sh
// writes them to testcluster/.state/env and the script exports them).
export interface TestClusters {
  /** One-node OpenSearch, no authentication. */
  ZT_OS_URL?: string;
  /** Three-node OpenSearch (version 2, like ZT_OS_URL; the 3 counts nodes, not the version). */
  ZT_OS3_URL?: string;
  /** One-node Elasticsearch 7. */
  ZT_ES_URL?: string;
  /** One-node OpenSearch 3, and nginx with Basic / API-key authentication in front of it. */
  ZT_OPENSEARCH3_URL?: string;
  ZT_OPENSEARCH3_BASIC_URL?: string;
  ZT_OPENSEARCH3_APIKEY_URL?: string;
  /** One-node Elasticsearch 8, and nginx with Basic / API-key authentication in front of it. */
  ZT_ELASTICSEARCH8_URL?: string;
  ZT_ELASTICSEARCH8_BASIC_URL?: string;
  ZT_ELASTICSEARCH8_APIKEY_URL?: string;
  /** One-node Elasticsearch 9 (its root endpoint comes from the launcher), and its two nginx fronts. */
  ZT_ELASTICSEARCH9_URL?: string;
  ZT_ELASTICSEARCH9_BASIC_URL?: string;
  ZT_ELASTICSEARCH9_APIKEY_URL?: string;
  /** nginx with Basic authentication in front of the ZT_OS_URL node (the user and password are the same for every front). */
  ZT_BASIC_URL?: string;
  ZT_BASIC_USER?: string;
  ZT_BASIC_PASS?: string;
  /** nginx in front of the ZT_OS_URL node accepting `Authorization: ApiKey base64(id:secret)` (the same key for every front). */
  ZT_APIKEY_URL?: string;
  ZT_APIKEY_ID?: string;
  ZT_APIKEY_SECRET?: string;
  /** nginx with TLS by a test CA (ZT_TLS_CA is the CA certificate file). */
  ZT_TLS_URL?: string;
  ZT_TLS_CA?: string;
  /** nginx in front of the one-node cluster that refuses "_cluster/state" with 403. */
  ZT_NOSTATE_URL?: string;
  [name: `ZT_${string}`]: string | undefined;
}

export function testClusters(): TestClusters {
  return Object.fromEntries(Object.entries(process.env).filter(([k]) => k.startsWith('ZT_'))) as TestClusters;
}

/**
 * For node:test's `skip` option: false when every named variable is set, else a reason.
 *   test('connects', { skip: needClusters('ZT_OS_URL') }, async () => { … })
 */
export function needClusters(...names: Array<keyof TestClusters & string>): false | string {
  const missing = names.filter((n) => !process.env[n]);
  return missing.length === 0 ? false : `test cluster not running (${missing.join(', ')} unset)`;
}
