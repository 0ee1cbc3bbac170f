// Mounting helper for component tests: a fresh Pinia, the message catalog, a memory
// platform registered as the page's context, and optionally a router.
import { mount, type ComponentMountingOptions } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import type { Component } from 'vue';
import type { Router } from 'vue-router';
import { i18n } from '../i18n/i18n';
import { createMemoryPlatformContext } from '../platform/memoryPlatform';
import { registerPlatformContext } from '../platform/platformContext';
import type { PlatformContext } from '../platform/types';

export interface MountWithAppOptions {
  /** The platform to register; a fresh memory platform when absent. */
  platform?: PlatformContext;
  props?: Record<string, unknown>;
  slots?: Record<string, unknown>;
  /** An already created Pinia (e.g. one whose stores the test prepared); fresh when absent. */
  pinia?: Pinia;
  router?: Router;
  /** Attach to document.body (needed for focus and outside-click tests). */
  attach?: boolean;
  /** Stubs passed through to @vue/test-utils. */
  stubs?: Record<string, unknown>;
}

/**
 * Registers the platform and activates a Pinia before mounting, so stores created during
 * setup see both. Returns the wrapper plus the platform and pinia used.
 */
export function mountWithApp(component: Component, options: MountWithAppOptions = {}) {
  const platform = options.platform ?? createMemoryPlatformContext();
  registerPlatformContext(platform);
  const pinia = options.pinia ?? createPinia();
  setActivePinia(pinia);
  const plugins: NonNullable<ComponentMountingOptions<Component>['global']>['plugins'] = [i18n, pinia];
  if (options.router) plugins.push(options.router);
  const wrapper = mount(component as never, {
    props: options.props as never,
    slots: options.slots as never,
    attachTo: options.attach ? document.body : undefined,
    global: { plugins, stubs: options.stubs as never },
  });
  return { wrapper, platform, pinia };
}

/** Registers a memory platform and activates a fresh Pinia for store-only tests. */
export function setupStoreTest(platform: PlatformContext = createMemoryPlatformContext()) {
  registerPlatformContext(platform);
  const pinia = createPinia();
  setActivePinia(pinia);
  return { platform, pinia };
}
