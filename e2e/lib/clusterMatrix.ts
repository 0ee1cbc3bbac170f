// The running test clusters as a matrix of product and major version, so that a suite can run
// its cheap cases on every cluster and its heavy cases on one cluster per product.
import { test, type TestOptions } from 'node:test';

export type ClusterProduct = 'opensearch' | 'elasticsearch';

/** Modules of a distribution that some nodes of testcluster/ lack, as Maven Central does not serve them. */
// data-streams: a commercial (x-pack) module, which Maven Central does not serve.
export type ClusterModule = 'lang-painless' | 'aggregations' | 'analysis-common' | 'data-streams';

export interface MatrixCluster {
  /** Short stable name, e.g. "opensearch-3"; also the suffix of test titles. */
  id: string;
  product: ClusterProduct;
  /** "OpenSearch" or "Elasticsearch", as the app names the product. */
  productName: string;
  /** The major version that testcluster/ runs under this address. */
  major: number;
  /** Base URL without a trailing slash, e.g. http://127.0.0.1:9220 */
  url: string;
  /** nginx with Basic authentication in front of this cluster, when it has one. */
  basicUrl?: string;
  /** nginx with API-key authentication in front of this cluster, when it has one. */
  apiKeyUrl?: string;
  /** True for the newest major of each product that runs: the cluster for heavy cases. */
  perProduct: boolean;
  /** What this node cannot do: scripts, the aggregations of that module, the language analyzers. */
  lacks: readonly ClusterModule[];
}

/** Which environment variables of testcluster/.state/env belong to which product and version. */
const KNOWN: ReadonlyArray<{ id: string; product: ClusterProduct; major: number; url: string; basic?: string; apiKey?: string; lacks: ClusterModule[] }> = [
  { id: 'opensearch-2', product: 'opensearch', major: 2, url: 'ZT_OS_URL', basic: 'ZT_BASIC_URL', apiKey: 'ZT_APIKEY_URL', lacks: [] },
  { id: 'opensearch-3', product: 'opensearch', major: 3, url: 'ZT_OPENSEARCH3_URL', basic: 'ZT_OPENSEARCH3_BASIC_URL', apiKey: 'ZT_OPENSEARCH3_APIKEY_URL', lacks: [] },
  { id: 'elasticsearch-7', product: 'elasticsearch', major: 7, url: 'ZT_ES_URL', lacks: ['lang-painless', 'analysis-common', 'data-streams'] },
  { id: 'elasticsearch-8', product: 'elasticsearch', major: 8, url: 'ZT_ELASTICSEARCH8_URL', basic: 'ZT_ELASTICSEARCH8_BASIC_URL', apiKey: 'ZT_ELASTICSEARCH8_APIKEY_URL', lacks: ['lang-painless', 'aggregations', 'analysis-common', 'data-streams'] },
  { id: 'elasticsearch-9', product: 'elasticsearch', major: 9, url: 'ZT_ELASTICSEARCH9_URL', basic: 'ZT_ELASTICSEARCH9_BASIC_URL', apiKey: 'ZT_ELASTICSEARCH9_APIKEY_URL', lacks: ['lang-painless', 'aggregations', 'analysis-common', 'data-streams'] },
];

/** An http(s) origin from the environment; anything else is a broken env file, not a skip. */
function originOf(name: string, value: string | undefined): string | undefined {
  if (value === undefined || value === '') return undefined;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`${name} is not a URL: ${JSON.stringify(value)}`);
  }
  if ((url.protocol !== 'http:' && url.protocol !== 'https:') || url.pathname !== '/' || url.search || url.hash) {
    throw new Error(`${name} must be a bare http(s) origin, got ${JSON.stringify(value)}`);
  }
  return url.origin;
}

/**
 * The clusters that run, in the order OpenSearch 2, 3, Elasticsearch 7, 8, 9. The three-node
 * OpenSearch (ZT_OS3_URL) is a topology, not a version, and is not part of the matrix.
 */
export function clusterMatrix(env: NodeJS.ProcessEnv = process.env): MatrixCluster[] {
  const running = KNOWN.flatMap((k) => {
    const url = originOf(k.url, env[k.url]);
    if (!url) return [];
    const cluster: MatrixCluster = {
      id: k.id,
      product: k.product,
      productName: k.product === 'opensearch' ? 'OpenSearch' : 'Elasticsearch',
      major: k.major,
      url,
      perProduct: false,
      lacks: k.lacks,
    };
    const basicUrl = k.basic ? originOf(k.basic, env[k.basic]) : undefined;
    const apiKeyUrl = k.apiKey ? originOf(k.apiKey, env[k.apiKey]) : undefined;
    if (basicUrl) cluster.basicUrl = basicUrl;
    if (apiKeyUrl) cluster.apiKeyUrl = apiKeyUrl;
    return [cluster];
  });
  for (const product of ['opensearch', 'elasticsearch'] as const) {
    const newest = running.filter((c) => c.product === product).sort((a, b) => b.major - a.major)[0];
    if (newest) newest.perProduct = true;
  }
  return running;
}

export type MatrixScope = 'all' | 'perProduct';

/** The clusters of a scope, optionally only those that satisfy `where`. */
export function matrixClusters(scope: MatrixScope, where: (c: MatrixCluster) => boolean = () => true, env: NodeJS.ProcessEnv = process.env): MatrixCluster[] {
  return clusterMatrix(env).filter((c) => (scope === 'all' || c.perProduct) && where(c));
}

/**
 * For node:test's `skip` option: false when the cluster has every named module, else a reason that
 * names what it lacks.
 *   test('a script field', { skip: needModules(cluster, 'lang-painless') }, async () => { … })
 */
export function needModules(cluster: MatrixCluster, ...modules: ClusterModule[]): false | string {
  const missing = modules.filter((m) => cluster.lacks.includes(m));
  return missing.length === 0 ? false : `${cluster.id} runs without the ${missing.join(', ')} module${missing.length > 1 ? 's' : ''} (Maven Central does not serve ${missing.length > 1 ? 'them' : 'it'})`;
}

/**
 * Registers one node:test case per cluster of the scope, titled "TITLE [id]". When no cluster
 * fits, one skipped case says so, so that a run without clusters shows what it left out. A cluster
 * without a module named in `needs` gets its case skipped with the reason.
 *   testOnClusters('all', 'shows the version', async (c) => { … });
 *   testOnClusters('perProduct', 'Basic credentials', async (c) => { … }, { where: (c) => !!c.basicUrl });
 *   testOnClusters('all', 'a script field', async (c) => { … }, { needs: ['lang-painless'] });
 */
export function testOnClusters(
  scope: MatrixScope,
  title: string,
  fn: (cluster: MatrixCluster) => Promise<void>,
  options: { where?: (c: MatrixCluster) => boolean; needs?: ClusterModule[]; test?: TestOptions } = {},
): void {
  const clusters = matrixClusters(scope, options.where);
  if (clusters.length === 0) {
    test(title, { ...options.test, skip: 'no test cluster of this kind is running' }, () => {});
    return;
  }
  for (const cluster of clusters) {
    const lacking = needModules(cluster, ...(options.needs ?? []));
    test(`${title} [${cluster.id}]`, lacking ? { ...options.test, skip: lacking } : (options.test ?? {}), () => fn(cluster));
  }
}

/** The version number the cluster itself reports at its root (asked directly, not through the app). */
export async function reportedVersion(url: string): Promise<string> {
  return (await reportedRoot(url)).version;
}

/** The node name, cluster name and version number of the cluster's root answer. */
export async function reportedRoot(url: string): Promise<{ nodeName: string; clusterName: string; version: string }> {
  const response = await fetch(url, { signal: AbortSignal.timeout(20000) });
  if (!response.ok) throw new Error(`GET ${url}: HTTP ${response.status}`);
  const root = (await response.json()) as { name?: unknown; cluster_name?: unknown; version?: { number?: unknown } };
  const { name, cluster_name: clusterName } = root ?? {};
  const version = root?.version?.number;
  if (typeof name !== 'string' || typeof clusterName !== 'string' || typeof version !== 'string' || version === '') {
    throw new Error(`GET ${url}: no name, cluster_name or version.number in the answer`);
  }
  return { nodeName: name, clusterName, version };
}
