import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const version = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')).version as string;
const websiteBaseUrl = (process.env.ZENTAVO_WEBSITE_BASE_URL ?? '').replace(/\/+$/, '');

// Pages for end-to-end tests live under this folder of the build; only test builds of the host
// embed it (the host's embed step skips it otherwise).
const TEST_PAGES_DIR = '__test__';
const testPages: Record<string, string> = {
  [`${TEST_PAGES_DIR}/results`]: 'test-pages/results.html',
};
const isTestPageName = (name: string | undefined) => !!name?.startsWith(`${TEST_PAGES_DIR}/`);

/** Writes each test page's HTML as __test__/<name>.html instead of beside its source path. */
function testPagesOutput(): Plugin {
  return {
    name: 'zentavo-test-pages-output',
    enforce: 'post',
    generateBundle(_options, bundle) {
      for (const [name, source] of Object.entries(testPages)) {
        const item = bundle[source];
        if (!item) continue;
        delete bundle[source];
        item.fileName = `${name}.html`;
        bundle[item.fileName] = item;
      }
    },
  };
}

export default defineConfig({
  plugins: [vue(), testPagesOutput()],
  base: '/',
  define: {
    __APP_VERSION__: JSON.stringify(version),
    __WEBSITE_BASE_URL__: JSON.stringify(websiteBaseUrl),
    // vue-i18n build flags: composition API only, messages compiled by our own plain-text compiler.
    __VUE_I18N_FULL_INSTALL__: 'true',
    __VUE_I18N_LEGACY_API__: 'false',
    __INTLIFY_PROD_DEVTOOLS__: 'false',
    __INTLIFY_DROP_MESSAGE_COMPILER__: 'true',
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
    rollupOptions: {
      input: {
        index: fileURLToPath(new URL('./index.html', import.meta.url)),
        ...Object.fromEntries(
          Object.entries(testPages).map(([name, source]) => [name, fileURLToPath(new URL(`./${source}`, import.meta.url))]),
        ),
      },
      output: {
        // A test page's own script sits beside it under __test__/ (test pages import no style
        // sheets of their own: those would land in assets/).
        entryFileNames: (chunk) => (isTestPageName(chunk.name) ? '[name]-[hash].js' : 'assets/[name]-[hash].js'),
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
