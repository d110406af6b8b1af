// After one visit the web instrument starts, plays, records, renders and saves with the server gone, from
// its service worker's cache; sharing then says that a connection is needed. The manifest makes it
// installable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, openPlay, startPlayServer, TABLET, touchscreen, pointIn, scheduledSince, untilControlled,
} from './harness.mjs';

test('the manifest names the page, its icons and its colours', async () => {
  const server = await startPlayServer();
  try {
    const page = await fetch(`${server.url}/play/`).then((r) => r.text());
    assert.match(page, /<link rel="manifest" href="manifest.webmanifest">/);
    const manifest = await fetch(`${server.url}/play/manifest.webmanifest`).then((r) => r.json());
    assert.equal(manifest.name, 'TackPiano');
    assert.equal(manifest.start_url, './');
    assert.equal(manifest.display, 'standalone');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    for (const icon of manifest.icons) {
      const answer = await fetch(new URL(icon.src, `${server.url}/play/`));
      assert.equal(answer.headers.get('content-type'), 'image/png');
      const png = Buffer.from(await answer.arrayBuffer());
      const side = Number(icon.sizes.split('x')[0]);
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [side, side], icon.src);
    }
  } finally {
    await server.stop();
  }
});

test('after one visit the instrument plays, records and saves offline, and sharing needs a connection', async () => {
  // The server's own limits for one client, as ./scripts/run.sh starts it: the first visit and the
  // service worker's copy of every file together stay within them.
  const server = await startPlayServer({ relaxed: false });
  const context = await launch(TABLET);
  try {
    let page = await openPlay(context, server);
    await untilControlled(page);
    assert.doesNotMatch(server.log(), /" 429 /);
    await server.stop();
    const url = page.url();
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20000 });
    assert.equal(page.url(), url);
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));

    const touch = await touchscreen(page);
    await page.click('.toolbar-button[aria-label="Record"]');
    await touch.start([await pointIn(page, 2, 0.1)]);
    await touch.end();
    await page.waitForTimeout(120);
    await touch.start([await pointIn(page, 6, 0.9)]);
    await touch.end();
    assert.deepEqual((await scheduledSince(page)).map((n) => n.gain), [1, 0.2]);
    await page.click('.toolbar-button[aria-label="Stop recording"]');
    await page.fill('.save-popup .file-name', 'On the train');
    await page.click('.save-popup .play-button');
    await page.waitForFunction(() => window.tackPiano.home.helper.wav !== null, null, { timeout: 20000 });

    await page.click('.save-popup .save-and-share-button');
    await page.waitForSelector('.alert-popup');
    assert.deepEqual(await page.$$eval('.alert-message', (m) => m.map((e) => e.textContent)),
      ['An internet connection is required in order to share.']);
    await page.click('.alert-popup .alert-ok');
    assert.equal(await page.locator('.save-popup').count(), 1);
    await page.click('.save-popup .save-button');
    await page.waitForSelector('.save-popup', { state: 'detached', timeout: 20000 });
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20000 });
    const saved = await page.evaluate(() => window.tackPiano.home.helper.documents.list());
    assert.deepEqual(saved.map((f) => f.fileName), ['On the train.mp3']);
    assert.ok(saved[0].size > 1000);
    assert.deepEqual(page.errors.map(String).filter((e) => !/Failed to load resource/.test(e)), []); // the server is gone
  } finally {
    await context.close();
    await server.stop().catch(() => {});
  }
});
