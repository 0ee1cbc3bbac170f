import { defineStore } from 'pinia';
import { hasInjectionContext, inject } from 'vue';
import { routerKey } from 'vue-router';

/** The app's router for code that runs outside views (re-running after a connection). */
export const useRouteAccessStore = defineStore('route-access', () => {
  // Inside the app the router is provided; a store made outside one (unit tests) has none.
  const router = hasInjectionContext() ? inject(routerKey, null) : null;

  function currentRouteName(): string | null {
    const name = router?.currentRoute.value.name;
    return typeof name === 'string' ? name : null;
  }

  async function navigate(name: string): Promise<void> {
    await router?.push({ name });
  }

  return { currentRouteName, navigate };
});
