// ESLint's recommended rules over every JavaScript file of the tree (scripts/check-format.sh runs it).
// The page's modules run in the browser, its service worker and encoder worker in their own scopes; the
// tests, tools and benchmarks run in Node.js and hand functions to the browsers they drive.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/', 'build-*/', '**/node_modules/'] },
  js.configs.recommended,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module' },
  },
  {
    files: ['web/src/**/*.js', 'wasm/**/*.mjs'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['web/src/ServiceWorker.js'],
    // web/tools/build.mjs writes the cache's name, its file list and the engines' files and probe above
    // the worker's code.
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.serviceworker, CACHE_NAME: 'readonly', PRECACHE: 'readonly', ENGINE_FILES: 'readonly',
        SIMD_PROBE: 'readonly',
      },
    },
  },
  {
    files: ['web/src/Mp3EncoderWorker.js'],
    languageOptions: { globals: globals.worker },
  },
  {
    files: ['**/*.mjs', 'web/tools/**', 'web/tests/**', 'tests/**', 'bench/**', 'tools/**'],
    ignores: ['wasm/**'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
