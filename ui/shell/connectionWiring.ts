// Which features follow the connection: after every successful connect the index catalog is
// loaded and, when the host changed, the history may re-run its newest query; a failed connect
// forgets the catalog.
import type { Pinia } from 'pinia';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { onHostConnected } from '../history/historyRerun';
import { useConnectionStore } from '../servers/useConnectionStore';

export function wireConnectionFollowers(pinia?: Pinia): void {
  const connection = useConnectionStore(pinia);
  const clusterData = useClusterDataStore(pinia);
  connection.onConnected(async ({ previousHost, hostChanged }) => {
    await clusterData.loadIndexes();
    if (hostChanged) await onHostConnected(previousHost);
  });
  connection.onConnectFailed(() => clusterData.reset());
}
