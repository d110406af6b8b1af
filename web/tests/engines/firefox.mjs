// The web instrument's page in Firefox (Debian's firefox-esr) through puppeteer-core over WebDriver BiDi:
// a phone's or tablet's viewport with touch, several fingers at once (one BiDi touch source a finger),
// downloads into a folder of the test's.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { firefoxOptions } from '../../../tools/testkit/firefox.mjs';
import { watchErrors, takeErrors } from './pageErrors.mjs';

const CANCELLED_PICTURE = /Failed to load ‘[^’]*\/pictures\/[^’]*’\. A ServiceWorker intercepted the request and encountered an unexpected error\./;

const VIEWPORTS = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3 },
  tablet: { width: 1180, height: 820, deviceScaleFactor: 2 },
};

/**
 * Firefox once in a while never answers the first input action of a session (its BiDi input hangs for
 * good): a first mouse move, bounded in time, finds such a browser before a test does, and a new one is
 * started in its place (three tries).
 */
async function launchAnswering(puppeteer, options) {
  for (let attempt = 1; ; attempt++) {
    const browser = await puppeteer.launch(options);
    const page = (await browser.pages())[0] ?? await browser.newPage();
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve('hung'), 10000); });
    const moved = page.mouse.move(1, 1).then(() => 'moved', () => 'hung');
    const answer = await Promise.race([moved, late]);
    clearTimeout(timer);
    if (answer === 'moved') return { browser, page };
    browser.process()?.kill('SIGKILL');
    await browser.close().catch(() => {});
    if (attempt === 3) throw new Error('Firefox did not answer a first mouse move in three starts');
  }
}

export async function launch({ device, env, profile, downloads }) {
  let puppeteer;
  try {
    ({ default: puppeteer } = await import('puppeteer-core'));
  } catch {
    throw new Error('puppeteer-core is missing: run scripts/install-deps.sh (npm ci in web)');
  }
  const { browser, page } = await launchAnswering(puppeteer, firefoxOptions({ profile, downloads, env }));
  try {
    page.setDefaultTimeout(30000);
    const errors = [];
    page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`console error: ${m.text()}`); });
    await page.evaluateOnNewDocument(watchErrors);
    await page.setViewport({ ...VIEWPORTS[device], hasTouch: true, isMobile: true });
    const collect = async () => { errors.push(...await page.evaluate(takeErrors).catch(() => [])); };
    const box = (selector) => page.$eval(selector, (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    return {
      engine: 'firefox',
      multiTouch: true,
      opensWindows: true,
      async goto(url) { await collect(); await page.goto(url); },
      async reload() { await collect(); await page.reload(); },
      url: () => page.url(),
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      // A click where the element is, as a person's would land (puppeteer's own click does the same).
      async click(selector) {
        const { x, y } = await box(selector);
        await page.mouse.click(x, y);
      },
      async fill(selector, text) {
        await page.$eval(selector, (e) => { e.value = ''; });
        await page.type(selector, text);
      },
      async tap({ x, y }) {
        const finger = await page.touchscreen.touchStart(x, y);
        await finger.end();
      },
      async fingers(points) {
        const down = [];
        for (const { x, y } of points) down.push(await page.touchscreen.touchStart(x, y));
        return { up: async () => { for (const finger of down) await finger.end(); } };
      },
      async windowOpened(start) {
        const opened = browser.waitForTarget((t) => t.type() === 'page' && t.url() !== page.url() && t.url() !== 'about:blank',
          { timeout: 60000 });
        await start();
        const target = await opened;
        const url = target.url();
        const other = await target.page();
        await other?.close();
        return url;
      },
      async downloads() {
        return readdirSync(downloads).filter((name) => !name.endsWith('.part'))
          .map((name) => ({ name, bytes: readFileSync(path.join(downloads, name)) }));
      },
      async errors() {
        await collect();
        // Firefox logs a picture load that the page itself dropped (an image button's pressed picture,
        // swapped back at the release before it came) as an error of the service worker answering it.
        return errors.splice(0, errors.length).filter((e) => !CANCELLED_PICTURE.test(e));
      },
      close: () => browser.close(),
    };
  } catch (e) {
    await browser.close();
    throw e;
  }
}
