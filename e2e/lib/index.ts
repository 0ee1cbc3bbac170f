export { appPerSuite, type SuiteAppOptions } from './suite.js';
export { launchApp, waitUntilReady, type App, type AppDirs, type Browser, type LaunchOptions, type ReadyState } from './app.js';
export { callBridge, callBridgeOnClick, httpManyThroughBridge, httpThroughBridge, postRawMessage, type BridgeRequest, type BridgeResponse, type BridgeResponseHead, type BridgeResult } from './bridge.js';
export { needClusters, testClusters, type TestClusters } from './cluster.js';
export { installUrlHandler, type UrlHandler } from './desktopHandler.js';
export { APP_BINARY, APP_ID, APP_ORIGIN, REPO_ROOT } from './paths.js';
export { freePort, run, sleep, waitFor } from './processes.js';
export { readBody, selfSignedCertificate, startHttpServer, startHttpsServer, type Certificate, type TestServer } from './servers.js';
export { commandName, executableOf, memoryOf, processStartEpochMs, processTree } from './procfs.js';
