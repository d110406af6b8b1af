// Headless Chromium for the WebAssembly tests and the benchmark: one made-up origin whose files come from
// folders on disk (the compiled module, the notes), served with the types and the policy the web
// instrument's server sends at /play/ (server/README.md): no inline script, no eval, 'wasm-unsafe-eval' only.
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './support.mjs';
import { chromiumOptions } from '../../tools/testkit/chromium.mjs';

export const ORIGIN = 'http://tackpiano.test';
export const POLICY = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; " +
  "font-src 'self'; media-src 'self' blob:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; base-uri 'none'; " +
  "form-action 'none'; frame-ancestors 'none'";

const TYPES = { '.mjs': 'text/javascript', '.js': 'text/javascript', '.wasm': 'application/wasm', '.mp3': 'audio/mpeg',
  '.html': 'text/html; charset=utf-8' };

/**
 * Starts Chromium with a page at ORIGIN + '/'; `folders` maps a path prefix ('/dist/') to a folder. Resolves
 * to { page, close() }; `policy` is the page's Content-Security-Policy.
 */
export async function openPage(folders, { policy = POLICY } = {}) {
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    throw new Error('playwright-core is missing: run scripts/install-deps.sh (npm ci in tests/wasm)');
  }
  const profile = tempDir('tackpiano-wasm-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    ...chromiumOptions(),
  });
  await context.route(`${ORIGIN}/**`, (route) => {
    const url = new URL(route.request().url());
    const headers = { 'content-security-policy': policy };
    if (url.pathname === '/')
      return route.fulfill({ status: 200, headers, contentType: TYPES['.html'],
        body: '<!doctype html><title>engine test</title><p>engine test</p>' });
    for (const [prefix, folder] of Object.entries(folders)) {
      if (!url.pathname.startsWith(prefix)) continue;
      const name = decodeURIComponent(url.pathname.slice(prefix.length));
      if (name.includes('/') || name.startsWith('.')) break;
      try {
        return route.fulfill({ status: 200, headers, contentType: TYPES[path.extname(name)] || 'application/octet-stream',
          body: readFileSync(path.join(folder, name)) });
      } catch {
        break;
      }
    }
    return route.fulfill({ status: 404, headers, body: 'not found' });
  });
  const page = context.pages()[0] ?? await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(`${ORIGIN}/`);
  return {
    page,
    errors,
    version: context.browser()?.version() ?? (await page.evaluate(() => navigator.userAgent)).match(/Chrome\/([\d.]+)/)?.[1],
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Float32Array <-> base64, to move sample data in and out of the page. */
export const floatsToBase64 = (floats) => Buffer.from(floats.buffer, floats.byteOffset, floats.byteLength).toString('base64');
export function base64ToFloats(text) {
  const bytes = Buffer.from(text, 'base64');
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
}

// The same in the page (functions passed to page.evaluate get these as text).
export const PAGE_HELPERS = `
  window.floatsToBase64 = (floats) => {
    const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  window.base64ToBytes = (text) => {
    const bin = atob(text);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return bytes;
  };
  window.base64ToFloats = (text) => new Float32Array(window.base64ToBytes(text).buffer);`;
