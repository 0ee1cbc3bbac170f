/// <reference types="vite/client" />

declare const __APP_VERSION__: string;
/** The maker's web site (https, no trailing "/"), or "" when the build has none. */
declare const __WEBSITE_BASE_URL__: string;
/** The largest reply the interface reads whole, in MB of 1024 × 1024 bytes (ZENTAVO_MAX_REPLY_MB). */
declare const __MAX_REPLY_MB__: number;

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
