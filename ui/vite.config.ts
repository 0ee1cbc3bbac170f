import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// The program's version lives in the repository's VERSION file (a build may name another file
// through ZENTAVO_VERSION_FILE); package.json must not disagree with it.
const repositoryVersionFile = fileURLToPath(new URL('../VERSION', import.meta.url));
const readVersion = (file: string) => readFileSync(file, 'utf8').split('\n')[0].trim();
const packageVersion = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')).version as string;
if (packageVersion !== readVersion(repositoryVersionFile)) {
  throw new Error(`ui/package.json has version ${packageVersion}, VERSION has ${readVersion(repositoryVersionFile)}`);
}
const version = readVersion(process.env.ZENTAVO_VERSION_FILE || repositoryVersionFile);
if (!/^\d+\.\d+\.\d+$/.test(version)) throw new Error(`Not a version: "${version}"`);
const websiteBaseUrl = (process.env.ZENTAVO_WEBSITE_BASE_URL ?? '').replace(/\/+$/, '');
// The largest reply the interface reads whole, in MB (of 1024 × 1024 bytes).
const maxReplyText = process.env.ZENTAVO_MAX_REPLY_MB || '256';
if (!/^[1-9]\d{0,4}$/.test(maxReplyText)) throw new Error(`ZENTAVO_MAX_REPLY_MB is not a whole number of MB from 1 to 99999: "${maxReplyText}"`);

const escapeAttribute = (text: string) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/** Writes the version and web site into the entry page; the host build checks them. */
function buildIdentity(): Plugin {
  return {
    name: 'zentavo-build-identity',
    transformIndexHtml: {
      order: 'post',
      handler: () => [
        { tag: 'meta', attrs: { name: 'zentavo-version', content: escapeAttribute(version) }, injectTo: 'head' },
        { tag: 'meta', attrs: { name: 'zentavo-website', content: escapeAttribute(websiteBaseUrl) }, injectTo: 'head' },
      ],
    },
  };
}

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
  plugins: [vue(), testPagesOutput(), buildIdentity()],
  base: '/',
  define: {
    __APP_VERSION__: JSON.stringify(version),
    __WEBSITE_BASE_URL__: JSON.stringify(websiteBaseUrl),
    __MAX_REPLY_MB__: maxReplyText,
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
    // The web view does not reuse a preloaded module for its import from the embedded origin (it
    // asks the host for the file twice): no preload links and no preload helper.
    modulePreload: false,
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
