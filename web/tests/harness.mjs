// What the web instrument's browser tests share: headless Chromium through playwright-core (the chromium
// on PATH or in CHROMIUM), the sharing server (tackshare) started on a free loopback port with the built
// page at /play/, phone and tablet emulation, and real touches through the DevTools protocol.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../../tests/server/tackshare.mjs';
import { chromiumOptions } from '../../tools/testkit/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const buildDir = process.env.TACKPIANO_BUILD ?? path.join(repoRoot, 'build');
export const playDir = path.join(buildDir, 'play');

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is missing: run scripts/install-deps.sh (npm ci in web)');
}

export function tempDir(prefix) {
  return mkdtempSync(path.join(os.tmpdir(), prefix));
}

export const PHONE = {
  viewport: { width: 390, height: 844 }, screen: { width: 390, height: 844 },
  deviceScaleFactor: 3, isMobile: true, hasTouch: true,
};
export const TABLET = {
  viewport: { width: 1180, height: 820 }, screen: { width: 1180, height: 820 },
  deviceScaleFactor: 2, isMobile: true, hasTouch: true,
};

/**
 * Headless Chromium with a profile of its own (service workers and IndexedDB need one). With `audioLocked`
 * the browser keeps audio locked until a gesture, as every browser does; by default it lets tests play.
 */
export async function launch(device, extra = {}, { audioLocked = false } = {}) {
  const profile = tempDir('tackpiano-web-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    ...chromiumOptions(audioLocked ? [] : ['--autoplay-policy=no-user-gesture-required']),
    acceptDownloads: true, timeout: 120000, ...device, ...extra,
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

/** Opens the page and waits until its notes are decoded; answers the page. */
export async function openPlay(context, server, query = '') {
  const page = context.pages()[0] ?? await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  // A request the browser could not send while a test keeps it offline is not the page's fault.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().includes('net::ERR_INTERNET_DISCONNECTED')) errors.push(new Error(m.text()));
  });
  page.errors = errors;
  await page.goto(`${server.url}/play/${query}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20000 });
  return page;
}

/**
 * Opens the page in a fresh browser on `device`, runs `fn(page, context)`, and then holds the page to no
 * script error and no breach of the server's content policy (a console error matching `tolerated` aside).
 * The browser is closed whatever happens.
 */
export async function withPage(server, device, fn, { query = '', extra = {}, audioLocked = false, tolerated = null } = {}) {
  const context = await launch(device, extra, { audioLocked });
  try {
    const page = await openPlay(context, server, query);
    await page.evaluate(() => {
      window.policyViolations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.policyViolations.push(e.violatedDirective));
    });
    await fn(page, context);
    // `tolerated`: the browser's own log of a failure the test provokes.
    assert.deepEqual(page.errors.map(String).filter((e) => !tolerated?.test(e)), []);
    if (!page.isClosed()) assert.deepEqual(await page.evaluate(() => window.policyViolations ?? []), []);
  } finally {
    await context.close();
  }
}

/** Waits until the page's service worker has cached the page and controls it (30 s at most). */
export async function untilControlled(page) {
  const controlled = page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('the service worker did not take control within 30 s')), 30000);
  });
  try {
    await Promise.race([controlled, late]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Touch points through the DevTools protocol, several at once: `touch.start([{x, y, id}])`,
 * `touch.move(...)`, `touch.end()`; each call gives every finger that is down.
 */
export async function touchscreen(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 1, radiusY: 1, force: 1 })),
  });
  return {
    start: (points) => send('touchStart', points),
    move: (points) => send('touchMove', points),
    end: (points = []) => send('touchEnd', points),
    cancel: () => send('touchCancel', []),
  };
}

/** The rectangle of the n-th tile on the grid (page coordinates). */
export async function tileBox(page, n) {
  return page.locator('.grid .tile').nth(n).boundingBox();
}

/** A point in tile `n` at `share` of its height from its top. */
export async function pointIn(page, n, share, id = 0) {
  const box = await tileBox(page, n);
  return { x: box.x + box.width / 2, y: box.y + box.height * share, id };
}

/** The notes the page scheduled since `from` (index into the page's log). */
export async function scheduledSince(page, from = 0) {
  return page.evaluate((f) => window.tackPiano.liveSound.scheduled.slice(f), from);
}

/**
 * The sharing server on a free loopback port with a fresh data folder and the built page at /play/, as
 * ./scripts/run.sh starts it. `relaxed` lifts its limits for one client address (a test that opens page
 * after page is one very busy client).
 */
export async function startPlayServer({ relaxed = true, args = [] } = {}) {
  process.env.TACKSHARE_BIN ??= path.join(buildDir, 'bin', 'tackshare');
  const limits = relaxed
    ? ['--requests-per-second', '0', '--uploads-per-minute', '0', '--max-connections-per-address', '1000']
    : [];
  return startServer(['--play-dir', playDir, ...limits, ...args]);
}

export function run(program, args, options = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, stdout, stderr }));
  });
}
