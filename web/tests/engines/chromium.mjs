// The web instrument's page in headless Chromium through playwright-core: phone or tablet emulation,
// several fingers at once through the DevTools protocol, downloads through playwright's own events.
import { readFileSync } from 'node:fs';
import { chromiumOptions } from '../../../tools/testkit/chromium.mjs';
import { watchErrors, takeErrors } from './pageErrors.mjs';

const DEVICES = {
  phone: { viewport: { width: 390, height: 844 }, screen: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  tablet: { viewport: { width: 1180, height: 820 }, screen: { width: 1180, height: 820 }, deviceScaleFactor: 2 },
};

export async function launch({ device, env, profile }) {
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    throw new Error('playwright-core is missing: run scripts/install-deps.sh (npm ci in web)');
  }
  const context = await chromium.launchPersistentContext(profile, {
    ...chromiumOptions(['--autoplay-policy=no-user-gesture-required']),
    // Playwright mutes Chromium by default; these tests listen to it.
    ignoreDefaultArgs: ['--mute-audio'],
    ...DEVICES[device], isMobile: true, hasTouch: true, acceptDownloads: true, timeout: 120000,
    env: { ...process.env, ...env },
  });
  await context.addInitScript(watchErrors);
  const page = context.pages()[0] ?? await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console error: ${m.text()}`); });
  const downloads = [];
  page.on('download', (d) => downloads.push(d.path().then((file) => ({ name: d.suggestedFilename(), bytes: readFileSync(file) }))));
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id, radiusX: 1, radiusY: 1, force: 1 })),
  });
  const collect = async () => {
    if (!page.isClosed()) errors.push(...await page.evaluate(takeErrors).catch(() => []));
  };
  return {
    engine: 'chromium',
    multiTouch: true,
    opensWindows: true,
    async goto(url) { await collect(); await page.goto(url); },
    async reload() { await collect(); await page.reload(); },
    url: () => page.url(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    click: (selector) => page.click(selector),
    fill: (selector, text) => page.fill(selector, text),
    async tap({ x, y }) {
      await touch('touchStart', [{ x, y }]);
      await touch('touchEnd', []);
    },
    async fingers(points) {
      for (let n = 1; n <= points.length; n++) await touch('touchStart', points.slice(0, n));
      return { up: () => touch('touchEnd', []) };
    },
    async windowOpened(start) {
      const opened = context.waitForEvent('page', { timeout: 60000 });
      await start();
      const other = await opened;
      await other.waitForLoadState();
      const url = other.url();
      await other.close();
      return url;
    },
    downloads: () => Promise.all(downloads),
    async errors() { await collect(); return errors.splice(0, errors.length); },
    close: () => context.close(),
  };
}
