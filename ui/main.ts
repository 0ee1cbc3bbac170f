import './styles/main.css';
import './styles/shell.css';
import './styles/updater.css';
import { createNativeHostBridge } from './platform/nativeBridge';
import { createNativePlatformContext } from './platform/nativePlatform';
import { startApplication } from './platform/startApplication';

// The platform context is built and registered before any other interface code runs.
void startApplication('#app', { context: createNativePlatformContext(createNativeHostBridge()) }).catch(
  (error: unknown) => console.error('[startup] the interface could not start', error),
);
