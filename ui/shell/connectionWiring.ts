// Which features follow the connection: after every successful connect the index catalog is
// loaded and, when the host changed, the history may re-run its newest query; a failed connect
// forgets the catalog. Results belong to the host they came from: they go when the connection
// ends or another host is connected, and so does an opened document.
import type { Pinia } from 'pinia';
import { useClusterDataStore } from '../constructor/useClusterDataStore';
import { useConstructorStore } from '../constructor/useConstructorStore';
import { useDirectQueryStore } from '../direct/useDirectQueryStore';
import { useDocumentStore } from '../document/useDocumentStore';
import { onHostConnected } from '../history/historyRerun';
import { useConnectionStore } from '../servers/useConnectionStore';

export function wireConnectionFollowers(pinia?: Pinia): void {
  const connection = useConnectionStore(pinia);
  const clusterData = useClusterDataStore(pinia);
  // The constructor's store is reached through the active store container (see its module).
  const forgetResults = () => {
    useConstructorStore().clearResults();
    useDirectQueryStore(pinia).clearResults();
    useDocumentStore(pinia).close();
  };
  connection.onConnected(async ({ previousHost, hostChanged }) => {
    if (hostChanged) forgetResults();
    await clusterData.loadIndexes();
    if (hostChanged) await onHostConnected(previousHost);
  });
  connection.onConnectFailed(() => clusterData.reset());
  connection.onConnectionEnded(forgetResults);
}
