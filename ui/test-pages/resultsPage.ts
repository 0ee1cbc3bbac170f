// Test page of the test build only (never embedded in a release): the app's own start-up with a
// router that has one page, which sends the request named in the query string and shows the reply
// in the results viewer. End-to-end tests open it as zentavo://app/__test__/results.html?host=…
import '../styles/tokens.css';
import '../styles/base.css';
import { createRouter, createWebHashHistory } from 'vue-router';
import { createNativeHostBridge } from '../platform/nativeBridge';
import { createNativePlatformContext } from '../platform/nativePlatform';
import { shellDialogs } from '../shell/platformDialogs';
import { startApplication } from '../shell/startApplication';
import ResultsPage from './ResultsPage.vue';

const router = createRouter({
  history: createWebHashHistory(),
  routes: [{ path: '/:rest(.*)*', component: ResultsPage }],
});

void startApplication('#app', {
  context: createNativePlatformContext(createNativeHostBridge(), shellDialogs()),
  router,
  websiteBaseUrl: '',
}).catch((error: unknown) => console.error('[startup] the test page could not start', error));
