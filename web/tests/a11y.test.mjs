// The web instrument as screen readers and keyboards meet it: axe-core's audit of every screen in both
// layouts (the grid while its notes load, when they cannot be had and once they play, with note names and a
// held tile, the save dialog, a progress popup, the library, an alert, the information screens) reports no
// violation, and Lighthouse's accessibility score is 100 (its own checks beside axe's: the viewport lets
// text zoom, and so on).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launch, startPlayServer, PHONE, TABLET, touchscreen, pointIn, withPage as withPageOf } from './harness.mjs';
import { chromiumPath } from '../../tools/testkit/chromium.mjs';

const require = createRequire(import.meta.url);
const AXE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let server;
before(async () => { server = await startPlayServer(); });
after(async () => { await server?.stop(); });

const withPage = (device, fn, options) => withPageOf(server, device, fn, options);

/** axe-core's violations on the page as it is now: "rule: what it found" lines, empty when there is none. */
async function audit(page, what) {
  const violations = await page.evaluate(async (source) => {
    if (!window.axe) (0, eval)(source);
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  }, AXE);
  return violations.map((v) => `${what}: ${v}`);
}

async function record(page) {
  await page.click('.toolbar-button[aria-label="Record"]');
  await page.keyboard.press('q');
  await page.click('.toolbar-button[aria-label="Stop recording"]');
  await page.waitForSelector('.save-popup');
}

for (const [layout, device] of [['phone', PHONE], ['tablet', TABLET]]) {
  test(`axe-core finds no violation on any screen of the ${layout} layout`, async () => {
    const found = [];
    // The grid while its notes are still coming: the page held at its first note until the audit is done.
    const context = await launch(device);
    try {
      const page = context.pages()[0];
      let letGo;
      const held = new Promise((resolve) => { letGo = resolve; });
      await page.route(/\/notes\/.*\.mp3$/, async (route) => { await held; await route.continue(); });
      await page.goto(`${server.url}/play/`);
      await page.waitForSelector('.loading-status:not([hidden])');
      found.push(...await audit(page, 'loading'));
      letGo();
      await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20000 });
    } finally {
      await context.close();
    }
    // The grid's place when its notes cannot be had.
    const failing = await launch(device);
    try {
      const page = failing.pages()[0];
      await page.route(/\/notes\/.*\.mp3$/, (route) => route.fulfill({ status: 404, body: '' }));
      await page.goto(`${server.url}/play/`);
      await page.waitForFunction(() => document.body.dataset.ready === 'failed', null, { timeout: 20000 });
      found.push(...await audit(page, 'notes not loaded'));
    } finally {
      await failing.close();
    }

    await withPage(device, async (page) => {
      found.push(...await audit(page, 'grid'));
      await page.click('.toolbar-button[aria-label="Show note names"]');
      // Every tile held in turn at its loudest and its softest, the glow behind its name.
      const touch = await touchscreen(page);
      const count = await page.locator('.grid .tile').count();
      for (const share of [0.1, 0.9]) {
        // The protocol takes 16 fingers at most: a tablet's grid in two halves.
        for (let from = 0; from < count; from += 15) {
          const fingers = [];
          for (let n = from; n < Math.min(count, from + 15); n++) fingers.push(await pointIn(page, n, share, n + 1));
          await touch.start(fingers);
          found.push(...await audit(page, `tiles ${from} on held at ${share}`));
          await touch.end();
        }
      }
      await page.click('.toolbar-button[aria-label="Show note names"]');

      await record(page);
      found.push(...await audit(page, 'save dialog'));
      await page.fill('.save-popup .file-name', 'a/b');
      await page.click(layout === 'tablet' ? '.save-popup .save-button' : '.save-popup .save-and-share-button');
      await page.waitForSelector('.alert-popup');
      found.push(...await audit(page, 'alert'));
      await page.click('.alert-popup .alert-ok');
      // The progress popup the render, the conversion and the upload show, half way.
      await page.evaluate(async () => {
        const { ProgressDisplayPopup } = await import('./ProgressDisplayPopup.js');
        const { PopupLayer } = await import('./PopupLayer.js');
        window.progress = new ProgressDisplayPopup();
        window.progress.action = 'Rendering';
        window.progress.setProgress(1, 2);
        PopupLayer.instance().addPopup(window.progress, true);
      });
      found.push(...await audit(page, 'progress'));
      await page.evaluate(async () => {
        const { PopupLayer } = await import('./PopupLayer.js');
        PopupLayer.instance().removePopup(window.progress);
      });
      await page.click('.save-popup .close-button');

      await page.evaluate(() => window.tackPiano.home.helper.documents.writeFile('Evening take', 'mp3', new Uint8Array(5000)));
      await page.click('.toolbar-button[aria-label="Recordings"]');
      await page.waitForSelector('.lib-row');
      await page.evaluate(() => window.tackPiano.home.callout.ready);
      found.push(...await audit(page, 'library'));
      await page.click('.lib-row-name');
      found.push(...await audit(page, 'library, a row selected'));
      await page.click('.lib-callout .close-button');

      await page.click('.toolbar-button[aria-label="Information"]');
      if (layout === 'tablet') {
        for (const section of ['Guide', 'Essay', 'Credits']) {
          await page.click(`.nav-label >> text=${section}`);
          found.push(...await audit(page, `information, ${section}`));
        }
      } else {
        found.push(...await audit(page, 'information'));
      }
    });
    assert.deepEqual(found, []);
  });
}

test('Lighthouse scores the page\'s accessibility 100 in both layouts', async () => {
  const { default: lighthouse } = await import('lighthouse');
  const { launch: launchChrome } = await import('chrome-launcher');
  const chrome = await launchChrome({
    chromePath: chromiumPath(),
    chromeFlags: ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    const scores = {};
    for (const [layout, device] of [['phone', PHONE], ['tablet', TABLET]]) {
      const { width, height } = device.viewport;
      const result = await lighthouse(`${server.url}/play/?layout=${layout}`, {
        port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: ['accessibility'],
      }, {
        extends: 'lighthouse:default',
        settings: {
          formFactor: 'mobile', throttlingMethod: 'provided',
          screenEmulation: { mobile: true, width, height, deviceScaleFactor: device.deviceScaleFactor, disabled: false },
        },
      });
      const category = result.lhr.categories.accessibility;
      const failed = category.auditRefs.map((ref) => result.lhr.audits[ref.id])
        .filter((a) => a.score !== null && a.score < 1).map((a) => `${a.id}: ${a.title}`);
      scores[layout] = { score: Math.round(category.score * 100), failed };
    }
    assert.deepEqual(scores, { phone: { score: 100, failed: [] }, tablet: { score: 100, failed: [] } });
  } finally {
    chrome.kill();
  }
});
