// The jump from an index of the cluster view to the direct query view.
import { useRouter } from 'vue-router';

export function useOpenIndexInDirectQuery(): (index: string) => Promise<void> {
  const router = useRouter();
  // Until the direct query store offers the jump, only the view is opened.
  return async (index: string) => {
    void index;
    await router.push({ name: 'direct' });
  };
}
