import './styles/tokens.css';
import './styles/base.css';
import { createNativeHostBridge } from './platform/nativeBridge';
import { createNativePlatformContext } from './platform/nativePlatform';
import { shellDialogs } from './shell/platformDialogs';
import { startApplication } from './shell/startApplication';

// Start-up marks, read by the start-up benchmark: the app's script running, the app mounted, and
// its first view put into the page.
performance.mark('zentavo-script');
// The platform context is built and registered before any other interface code runs.
void startApplication('#app', { context: createNativePlatformContext(createNativeHostBridge(), shellDialogs()) }).catch(
  (error: unknown) => console.error('[startup] the interface could not start', error),
);
