// The jump from an index of the cluster view to the direct query view.
import { useDirectQueryStore } from '../direct/useDirectQueryStore';

export function useOpenIndexInDirectQuery(): (index: string) => Promise<void> {
  const directQuery = useDirectQueryStore();
  return (index: string) => directQuery.openIndexInDirectQuery(index);
}
