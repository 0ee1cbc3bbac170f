import './styles/tokens.css';
import './styles/base.css';
import { createNativeHostBridge } from './platform/nativeBridge';
import { createNativePlatformContext } from './platform/nativePlatform';
import { shellDialogs } from './shell/platformDialogs';
import { startApplication } from './shell/startApplication';

// The platform context is built and registered before any other interface code runs.
void startApplication('#app', { context: createNativePlatformContext(createNativeHostBridge(), shellDialogs()) }).catch(
  (error: unknown) => console.error('[startup] the interface could not start', error),
);
