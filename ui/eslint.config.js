import pluginVue from 'eslint-plugin-vue';
import { defineConfigWithVueTs, vueTsConfigs } from '@vue/eslint-config-typescript';

// Imports point one way: platform → i18n, composables and controls → features → shell.
// A folder may not import from the folders listed for it here. Type-only imports are allowed
// (records such as ServerEntry are part of the platform's contracts). Tests, test pages and the
// entry module wire everything together and are exempt.
const FEATURES = ['servers', 'results', 'compare', 'constructor', 'direct', 'history', 'cluster', 'updater', 'document'];
const SHARED = ['i18n', 'composables', 'controls'];

// The application's modal dialog is the one piece of the shell that features may use.
function forbiddenImport(folders) {
  const others = folders.filter((f) => f !== 'shell');
  const parts = [];
  if (others.length) parts.push(`(${others.join('|')})(/.*)?`);
  if (folders.includes('shell')) parts.push('shell(/(?!useConfirmDialogStore$).*)?');
  return `^(\\.\\./)+(${parts.join('|')})$`;
}

function forbid(folders, why) {
  return {
    '@typescript-eslint/no-restricted-imports': [
      'error',
      { patterns: [{ regex: forbiddenImport(folders), message: why, allowTypeImports: true }] },
    ],
  };
}

const layers = [
  [['platform'], [...SHARED, ...FEATURES, 'shell'], 'the platform layer imports nothing above it'],
  [SHARED, [...FEATURES, 'shell'], 'shared code must not depend on features or the shell'],
  [['servers'], ['shell', 'results', 'compare', 'constructor', 'direct', 'history', 'cluster', 'updater', 'document'],
    'other features follow the connection through its onConnected/onConnectFailed hooks'],
  [['results'], ['shell', 'servers', 'compare', 'constructor', 'direct', 'history', 'cluster', 'updater', 'document'],
    'the results viewer knows no feature: per-card actions go through its card-actions slot'],
  [['compare', 'constructor', 'direct', 'history', 'cluster', 'updater', 'document'], ['shell'],
    'features do not import the shell; it places them'],
];

export default defineConfigWithVueTs(
  { ignores: ['dist/**', 'node_modules/**'] },
  pluginVue.configs['flat/essential'],
  vueTsConfigs.recommended,
  {
    rules: {
      'vue/multi-word-component-names': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  // vue-i18n's own lookups accept any text as a key; useMessages().t and translate() accept only
  // keys of the English catalog, so a misspelt key fails the type check.
  {
    ignores: ['i18n/useMessages.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        { paths: [{ name: 'vue-i18n', importNames: ['useI18n'], message: 'use useMessages() from i18n/useMessages' }] },
      ],
      'vue/no-restricted-syntax': [
        'error',
        { selector: 'Identifier[name=/^\\$(t|rt|te|tm)$/]', message: 'use t from useMessages() in templates' },
      ],
    },
  },
  ...layers.map(([from, to, why]) => ({
    files: from.flatMap((f) => [`${f}/**/*.ts`, `${f}/**/*.vue`]),
    ignores: ['**/*.test.ts'],
    rules: forbid(to, why),
  })),
);
