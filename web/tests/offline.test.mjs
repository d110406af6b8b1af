// After one visit the web instrument starts, plays, records, renders and saves with the server gone, from
// its service worker's cache; sharing then says that a connection is needed. The manifest makes it
// installable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import {
  launch, openPlay, startPlayServer, PHONE, TABLET, touchscreen, pointIn, scheduledSince, untilControlled, withPage,
} from './harness.mjs';

let startedServer;
before(async () => { startedServer = await startPlayServer(); });
after(async () => { await startedServer?.stop(); });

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
    assert.equal(new URL(manifest.id, new URL(manifest.start_url, `${server.url}/play/`)).pathname, '/play/');
    assert.deepEqual(manifest.icons.map((i) => [i.sizes, i.purpose]),
      [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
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

test('the icons read at 48 dp, and the maskable one fills its square with the mark inside the safe circle', async () => {
  await withPage(startedServer, PHONE, async (page) => {
    const figures = await page.evaluate(async () => {
      const pixels = async (src, side) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = new OffscreenCanvas(side, side);
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0, side, side);
        return g.getImageData(0, 0, side, side).data;
      };
      const luminance = (d, i) => {
        const [r, g, b] = [d[i], d[i + 1], d[i + 2]].map((v) => {
          const c = v / 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const out = {};
      // At 48 by 48: the share of pixels that stand out from the icon's background at 3:1 or more (what a
      // picture needs to be told apart), and the largest run of such pixels on one row (a mark, not specks).
      // The splash picture, the icon before, came to 2 % and was a dark disc with a word mark at this size.
      for (const src of ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png']) {
        const side = 48;
        const d = await pixels(src, side);
        const back = luminance(d, (side * 4 + side / 2) * 4); // just inside the frame, at the top
        let strong = 0;
        let longestRun = 0;
        for (let y = 0; y < side; y++) {
          let run = 0;
          for (let x = 0; x < side; x++) {
            const i = (y * side + x) * 4;
            const l = luminance(d, i);
            const ratio = (Math.max(l, back) + 0.05) / (Math.min(l, back) + 0.05);
            if (d[i + 3] > 200 && ratio >= 3) { strong++; run++; longestRun = Math.max(longestRun, run); } else run = 0;
          }
        }
        out[src] = { share: strong / (side * side), longestRun };
      }
      // The maskable icon: no transparent pixel, and the mark's light keys all inside the centre circle of
      // 40 % of the side, the part no launcher's mask cuts.
      const side = 512;
      const d = await pixels('icon-maskable-512.png', side);
      let transparent = 0;
      let markOutsideSafe = 0;
      for (let y = 0; y < side; y++) {
        for (let x = 0; x < side; x++) {
          const i = (y * side + x) * 4;
          if (d[i + 3] < 255) transparent++;
          const r = Math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2) / side;
          if (r > 0.4 && luminance(d, i) > 0.5) markOutsideSafe++;
        }
      }
      out.maskable = { transparent, markOutsideSafe };
      return out;
    });
    for (const src of ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png']) {
      assert.ok(figures[src].share > 0.1, `${src}: ${JSON.stringify(figures[src])}`);
      assert.ok(figures[src].longestRun >= 6, `${src}: ${JSON.stringify(figures[src])}`);
    }
    assert.deepEqual(figures.maskable, { transparent: 0, markOutsideSafe: 0 });
  });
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
    // Of the two compiled engines, only the one this browser runs was fetched and kept.
    const engines = await page.evaluate(async () => {
      const { NoteRenderer } = await import('./engine/NoteRenderer.mjs');
      const kept = [];
      for (const name of await caches.keys()) {
        for (const request of await (await caches.open(name)).keys()) {
          const file = new URL(request.url).pathname.split('/').pop();
          if (/^tackpiano-engine/.test(file)) kept.push(file.replace(/\.[0-9a-f]{16}\./, '.'));
        }
      }
      return { kept: kept.sort(), runs: NoteRenderer.moduleFiles() };
    });
    assert.deepEqual(engines.kept, [engines.runs.loader, engines.runs.wasm].sort());
    const other = engines.runs.wasm.includes('simd') ? 'tackpiano-engine.' : 'tackpiano-engine-simd.';
    assert.ok(server.log().includes(engines.runs.wasm.replace(/wasm$/, '')), 'the server logs no requests');
    assert.ok(!server.log().includes(other), `${other}* was fetched`);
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
