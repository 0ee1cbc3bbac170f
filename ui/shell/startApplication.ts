// The interface's start-up: platform first, then the app in the stored language, then the
// background work that must not delay the first screen (the saved servers and the last host,
// the usage ping, the update check).
import { createPinia } from 'pinia';
import { createApp, nextTick, type App as VueApp } from 'vue';
import type { Router } from 'vue-router';
import App from '../App.vue';
import { installI18n, useLocaleStore } from '../i18n';
import { createAppRouter } from './router';
import { runUpdateCheck } from '../updater/updateCheck';
import { registerPlatformContext } from '../platform/platformContext';
import type { PlatformContext } from '../platform/types';
import { sendUsagePing } from '../platform/usagePing';
import { websiteBaseUrl } from '../platform/website';
import { wireConnectionFollowers } from './connectionWiring';
import { restoreSession } from './restoreSession';
import { tellStorageWriteFailures } from './storageFailureNotice';

export const UPDATE_CHECK_DELAY_MS = 2000;

export interface StartOptions {
  /** The context to register; the caller normally builds the native one before anything else. */
  context: PlatformContext;
  router?: Router;
  /** The web site base URL; "" turns off the usage ping and the update check. */
  websiteBaseUrl?: string;
  updateCheck?: () => Promise<void>;
}

export async function startApplication(selector = '#app', options: StartOptions): Promise<VueApp> {
  registerPlatformContext(options.context);
  const app = createApp(App);
  installI18n(app);
  const pinia = createPinia();
  app.use(pinia);
  wireConnectionFollowers(pinia);
  tellStorageWriteFailures(pinia);
  const router = options.router ?? createAppRouter();
  app.use(router);
  try {
    await useLocaleStore(pinia).load();
  } catch (error) {
    // A broken stored language must not keep the interface from showing: English stays.
    console.warn('[startup] stored language could not be applied', error);
  }
  app.mount(selector);
  performance.mark('zentavo-mounted');
  void router
    .isReady()
    .then(() => nextTick())
    .then(() => performance.mark('zentavo-first-view'));
  restoreSession(pinia).catch((error: unknown) => console.warn('[startup] the last host could not be restored', error));

  const baseUrl = options.websiteBaseUrl ?? websiteBaseUrl();
  if (baseUrl) {
    void sendUsagePing(options.context, baseUrl);
    const check = options.updateCheck ?? runUpdateCheck;
    setTimeout(() => {
      check().catch((error: unknown) => console.warn('[updater] check failed', error));
    }, UPDATE_CHECK_DELAY_MS);
  }
  return app;
}
