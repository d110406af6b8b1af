// Record, listen, save and share in headless Chromium, against the real sharing server: the rendered
// recording is the very bytes tackpiano-render makes from the same decoded notes, the saved MP3 is in the
// library after a reload and in the downloads, the server stores the shared file byte for byte and the
// share page opens; bad names are refused with the app's reasons; sharing with no connection says so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import {
  buildDir, launch, openPlay, startPlayServer, PHONE, TABLET, touchscreen, pointIn, run, tempDir, untilControlled,
  withPage,
} from './harness.mjs';
import { SHARE_PATH } from '../../tests/server/tackshare.mjs';
import { LameTag } from '../../wasm/LameTag.mjs';

let server;
let work;
before(async () => {
  work = tempDir('tackpiano-web-record-');
  server = await startPlayServer();
});
after(async () => {
  await server?.stop();
  rmSync(work, { recursive: true, force: true });
});

const alerts = (page) => page.$$eval('.alert-popup .alert-message', (m) => m.map((e) => e.textContent));
/** The share page the page opens next; fails at once with the alert's text if an alert comes instead. */
async function nextSharePage(page, start) {
  const context = page.context();
  const opened = context.waitForEvent('page', { timeout: 60000 });
  await start();
  const alerted = page.waitForSelector('.alert-popup', { timeout: 60000 }).then(async () => {
    throw new Error(`an alert instead of the share page: ${await alerts(page)}`);
  });
  const sharePage = await Promise.race([opened, alerted]);
  alerted.catch(() => {});
  return sharePage;
}

const closeAlerts = async (page) => {
  while (await page.locator('.alert-popup .alert-ok').count()) await page.locator('.alert-popup .alert-ok').last().click();
};

/** Records the touches `plan` ([tile, share of height, ms after the previous]) and stops: the dialog opens. */
async function record(page, plan) {
  const touch = await touchscreen(page);
  await page.click('.toolbar-button[aria-label="Record"]');
  for (const [tile, height, wait] of plan) {
    await page.waitForTimeout(wait);
    await touch.start([await pointIn(page, tile, height)]);
    await touch.end();
  }
  await page.click('.toolbar-button[aria-label="Stop recording"]');
  await page.waitForSelector('.save-popup');
  return page.evaluate(() => window.tackPiano.home.helper.sequence);
}

// A 32-bit float stereo wave file (tackpiano-render --sounds reads these unchanged).
function floatWave(left, right) {
  const frames = left.length;
  const out = Buffer.alloc(44 + frames * 8);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + frames * 8, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(3, 20);
  out.writeUInt16LE(2, 22);
  out.writeUInt32LE(44100, 24);
  out.writeUInt32LE(44100 * 8, 28);
  out.writeUInt16LE(8, 32);
  out.writeUInt16LE(32, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(frames * 8, 40);
  for (let f = 0; f < frames; f++) {
    out.writeFloatLE(left[f], 44 + f * 8);
    out.writeFloatLE(right[f], 48 + f * 8);
  }
  return out;
}

const floats = (base64) => new Float32Array(new Uint8Array(Buffer.from(base64, 'base64')).buffer);

test('listening renders the recording to the bytes tackpiano-render makes from the same notes', async () => {
  await withPage(server, TABLET, async (page) => {
    const sequence = await record(page, [[0, 0.1, 0], [7, 0.5, 150], [7, 0.9, 700], [12, 0.2, 60], [29, 0.5, 400]]);
    assert.equal(sequence.length, 5);
    assert.equal(sequence[0].offsetMs, 0);
    assert.deepEqual(sequence.map((n) => n.volume), [1, 0.5, 0.2, 1, 0.5]);
    assert.ok(sequence.every((n, i) => i === 0 || n.offsetMs >= sequence[i - 1].offsetMs));

    await page.click('.save-popup .play-button');
    await page.waitForFunction(() => window.tackPiano.home.helper.saveView?.isPlaying, null, { timeout: 20000 });
    assert.equal(await page.getAttribute('.save-popup .play-button', 'aria-pressed'), 'true');
    const wav = Buffer.from(await page.evaluate(() => {
      const bytes = window.tackPiano.home.helper.wav;
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }), 'base64');

    // The same notes, as the page decoded them, rendered natively.
    const notes = await page.evaluate((indices) => indices.map((index) => {
      const channels = window.tackPiano.liveSound.channelsOf(index);
      const b64 = (a) => {
        const u = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
        let text = '';
        for (let i = 0; i < u.length; i += 0x8000) text += String.fromCharCode(...u.subarray(i, i + 0x8000));
        return btoa(text);
      };
      return { index, left: b64(channels[0]), right: b64(channels[channels.length - 1]) };
    }), [...new Set(sequence.map((n) => n.sampleIndex))]);
    const sounds = path.join(work, 'sounds');
    const { mkdirSync } = await import('node:fs');
    mkdirSync(sounds, { recursive: true });
    for (const { index, left, right } of notes) writeFileSync(path.join(sounds, `${index}.wav`), floatWave(floats(left), floats(right)));
    writeFileSync(path.join(work, 'notes.csv'), sequence.map((n) => `${n.offsetMs},${n.sampleIndex},${n.volume}`).join('\n') + '\n');
    const native = path.join(work, 'native.wav');
    const result = await run(path.join(buildDir, 'bin', 'tackpiano-render'), ['--sounds', sounds, path.join(work, 'notes.csv'), '-o', native]);
    assert.equal(result.code, 0, result.stderr);
    const expected = readFileSync(native);
    assert.equal(wav.length, expected.length);
    assert.ok(wav.equals(expected), 'the page rendered other bytes than tackpiano-render');

    // Play again stops the preview; a second listen plays the kept bytes without a new render.
    await page.click('.save-popup .play-button');
    assert.equal(await page.getAttribute('.save-popup .play-button', 'aria-pressed'), 'false');
    await page.click('.save-popup .play-button');
    assert.equal(await page.locator('.progress-popup').count(), 0);
    assert.equal(await page.getAttribute('.save-popup .play-button', 'aria-pressed'), 'true');
  });
});

test('notes touched together get one offset, the time stamp of their touch', async () => {
  await withPage(server, TABLET, async (page) => {
    const touch = await touchscreen(page);
    await page.click('.toolbar-button[aria-label="Record"]');
    await touch.start([await pointIn(page, 0, 0.1, 0)]);
    await touch.end();
    await page.waitForTimeout(200);
    await touch.start([await pointIn(page, 7, 0.1, 1), await pointIn(page, 12, 0.5, 2), await pointIn(page, 20, 0.9, 3)]);
    await touch.end();
    await page.click('.toolbar-button[aria-label="Stop recording"]');
    await page.waitForSelector('.save-popup');
    const offsets = (await page.evaluate(() => window.tackPiano.home.helper.sequence)).map((n) => n.offsetMs);
    assert.equal(offsets.length, 4);
    assert.ok(offsets[1] >= 200, `${offsets}`);
    assert.deepEqual(offsets.slice(2), [offsets[1], offsets[1]], 'one touch, one offset');
  });
});

// A 16-bit stereo wave file of `frames` frames, silent but for one click at `click`.
function clickWave(frames, click) {
  const out = Buffer.alloc(44 + frames * 4);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + frames * 4, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(2, 22);
  out.writeUInt32LE(44100, 24);
  out.writeUInt32LE(44100 * 4, 28);
  out.writeUInt16LE(4, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(frames * 4, 40);
  out.writeInt16LE(30000, 44 + click * 4);
  out.writeInt16LE(30000, 46 + click * 4);
  return out;
}

/** The frame count of a 32-bit float wave file (tackpiano-decode's) and where its left channel peaks. */
function peakOfFloatWave(bytes) {
  let at = 12;
  while (bytes.toString('latin1', at, at + 4) !== 'data') at += 8 + bytes.readUInt32LE(at + 4);
  const data = bytes.subarray(at + 8, at + 8 + bytes.readUInt32LE(at + 4));
  let peak = 0;
  for (let f = 1; f < data.length / 8; f++) if (Math.abs(data.readFloatLE(f * 8)) > Math.abs(data.readFloatLE(peak * 8))) peak = f;
  return { frames: data.length / 8, peak };
}

test('the page\'s MP3s decode gapless to the recording\'s length, the audio in its place', async () => {
  await withPage(server, TABLET, async (page) => {
    const decoder = path.join(buildDir, 'bin', 'tackpiano-decode');
    // [frames, click]: under one frame, a frame's worth exactly, a second with the click at its end.
    for (const [frames, click] of [[1000, 3], [46080, 500], [44100, 44099]]) {
      const made = await page.evaluate(async (wavBase64) => {
        const { Mp3Encoder } = await import('./Mp3Encoder.js');
        const wav = Uint8Array.from(atob(wavBase64), (c) => c.charCodeAt(0));
        const mp3 = await new Mp3Encoder(wav).encode();
        const audio = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(mp3.slice().buffer);
        const left = audio.getChannelData(0);
        let peak = 0;
        for (let f = 1; f < left.length; f++) if (Math.abs(left[f]) > Math.abs(left[peak])) peak = f;
        let text = '';
        for (let i = 0; i < mp3.length; i += 0x8000) text += String.fromCharCode(...mp3.subarray(i, i + 0x8000));
        return { mp3: btoa(text), frames: audio.length, peak };
      }, clickWave(frames, click).toString('base64'));
      const what = `${frames} frames, click at ${click}`;
      assert.deepEqual({ frames: made.frames, peak: made.peak }, { frames, peak: click }, `Chromium, ${what}`);

      const mp3 = Buffer.from(made.mp3, 'base64');
      const tag = LameTag.read(mp3);
      assert.ok(tag, `no tag frame: ${what}`);
      assert.equal(tag.delay, 576, what);
      assert.equal(tag.sampleCount, frames, what);
      // LAME's tag checksum over the tag frame's first 190 bytes (CRC-16, 0x8005 reflected, from 0).
      let crc = 0;
      for (const byte of mp3.subarray(0, 190)) {
        crc ^= byte;
        for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
      }
      assert.equal(mp3.readUInt16BE(190), crc, `tag checksum: ${what}`);

      const dir = path.join(work, `gapless-${frames}`);
      const { mkdirSync } = await import('node:fs');
      mkdirSync(dir, { recursive: true });
      writeFileSync(path.join(dir, 'click.mp3'), mp3);
      const result = await run(decoder, [dir, path.join(dir, 'click.mp3')]);
      assert.equal(result.code, 0, result.stderr);
      assert.deepEqual(peakOfFloatWave(readFileSync(path.join(dir, 'click.wav'))), { frames, peak: click }, `libmpg123, ${what}`);
    }
  });
});

test('a saved recording is in the downloads and, after a reload, in the library to play and delete', async () => {
  await withPage(server, TABLET, async (firstPage, context) => {
    let page = firstPage;
    await record(page, [[1, 0.1, 0], [2, 0.5, 200], [3, 0.9, 200]]);
    await page.fill('.save-popup .file-name', 'Morning tune');
    const download = page.waitForEvent('download');
    await page.click('.save-popup .save-button');
    const file = await download;
    assert.equal(file.suggestedFilename(), 'Morning tune.mp3');
    const downloaded = readFileSync(await file.path());
    await page.waitForSelector('.save-popup', { state: 'detached' });
    assert.deepEqual(await alerts(page), []);

    page = await openPlay(context, server); // a reload: a new visit
    const library = await page.evaluate(async () => {
      const docs = window.tackPiano.home.helper.documents;
      const list = await docs.list();
      const bytes = new Uint8Array(await docs.readFile('Morning tune.mp3'));
      return { list, bytes: Array.from(bytes.subarray(0, 4)), size: bytes.length };
    });
    assert.deepEqual(library.list.map((f) => f.fileName), ['Morning tune.mp3']);
    assert.equal(library.size, downloaded.length);
    assert.equal(library.list[0].size, downloaded.length);
    // An MP3 frame (or its ID3 tag) at the start.
    assert.ok(downloaded[0] === 0xff || downloaded.subarray(0, 3).toString() === 'ID3');

    await page.click('.toolbar-button[aria-label="Recordings"]');
    await page.waitForSelector('.lib-row');
    assert.equal(await page.textContent('.lib-row-name'), 'Morning tune');
    assert.match(await page.textContent('.lib-row-stats'), /^\d\d\/\d\d\/\d{4} {2}\d+K$/);
    await page.click('.lib-row .row-play');
    await page.waitForFunction(() => window.tackPiano.home.callout.rows[0].channel !== null, null, { timeout: 5000 });
    assert.equal(await page.getAttribute('.lib-row', 'aria-current'), 'true');
    const duration = await page.evaluate(() => window.tackPiano.home.callout.rows[0].channel && true);
    assert.ok(duration);
    await page.click('.lib-callout .delete-button');
    await page.waitForSelector('.lib-row', { state: 'detached' });
    assert.equal(await page.isVisible('.lib-callout .empty-list'), true);
    assert.deepEqual(await page.evaluate(() => window.tackPiano.home.helper.documents.list()), []);
    await page.click('.lib-callout .close-button');
    assert.equal(await page.locator('.lib-callout').count(), 0);
  });
});

test('a browser whose language tag is "C" (WebKit under LANG=C) lists the saved recordings', async () => {
  const context = await launch(PHONE);
  try {
    await context.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'language', { get: () => 'C' });
      Object.defineProperty(Navigator.prototype, 'languages', { get: () => ['C'] });
    });
    const page = await openPlay(context, server);
    assert.equal(await page.evaluate(() => navigator.language), 'C');
    await page.evaluate(() => window.tackPiano.home.helper.documents.writeFile('Late set', 'mp3', new Uint8Array(1000 * 1024)));
    await page.click('.toolbar-button[aria-label="Recordings"]');
    await page.waitForSelector('.lib-row');
    assert.equal(await page.textContent('.lib-row-name'), 'Late set');
    assert.match(await page.textContent('.lib-row-stats'), /^\d\d\/\d\d\/\d{4} {2}1,000K$/);
    assert.deepEqual(await alerts(page), []);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('a row the library cannot make is an alert, and the library then never says it is empty', async () => {
  await withPage(server, TABLET, async (page) => {
    // A listed file whose size cannot be a number: its row's size text throws while the rows are made.
    await page.evaluate(() => {
      window.tackPiano.home.helper.documents.list = async () => [{ fileName: 'Broken.mp3', size: Symbol('no size'), created: 0 }];
    });
    await page.click('.toolbar-button[aria-label="Recordings"]');
    await page.waitForSelector('.alert-popup');
    const shown = await alerts(page);
    assert.equal(shown.length, 1);
    assert.match(shown[0], /^Error: /);
    assert.equal(await page.isVisible('.lib-callout .empty-list'), false);
  });
});

test('names the app refuses are refused with its reasons, and nothing is saved', async () => {
  await withPage(server, TABLET, async (page) => {
    await record(page, [[4, 0.1, 0]]);
    const refused = ['', ' ', '..', 'a/b', 'why?', 'tab\there', 'a'.repeat(252)];
    const reasons = await page.evaluate(async (names) => {
      const { content } = await import('./AppContent.js');
      return names.map((name) => content.nameChecks.find((c) => c.name === name)?.problem);
    }, refused);
    for (const [i, name] of refused.entries()) {
      await page.fill('.save-popup .file-name', name);
      await page.click('.save-popup .save-button');
      assert.deepEqual(await alerts(page), [reasons[i]], JSON.stringify(name));
      await closeAlerts(page);
    }
    assert.equal(await page.locator('.save-popup').count(), 1);
    assert.deepEqual(await page.evaluate(() => window.tackPiano.home.helper.documents.list()), []);
  });
});

test('save and share uploads the saved file byte for byte and opens its share page', async () => {
  await withPage(server, PHONE, async (page) => {
    await record(page, [[0, 0.5, 0], [8, 0.1, 300]]);
    assert.equal(await page.locator('.save-popup .save-button').count(), 0, 'a phone has only save and share');
    await page.fill('.save-popup .file-name', 'Evening & rain');
    const sharePage = await nextSharePage(page, () => page.click('.save-popup .save-and-share-button'));
    await sharePage.waitForLoadState();
    const url = new URL(sharePage.url());
    assert.equal(url.pathname, SHARE_PATH);
    const stored = url.searchParams.get('audio');
    assert.match(stored, /^\w+$/);
    assert.equal(await sharePage.locator('h1').textContent(), 'Evening & rain');

    const saved = Buffer.from(await page.evaluate(async () =>
      Array.from(new Uint8Array(await window.tackPiano.home.helper.documents.readFile('Evening & rain.mp3')))));
    const media = Buffer.from(await (await fetch(`${server.url}/media/${stored}.mp3`)).arrayBuffer());
    assert.ok(media.equals(saved), 'the server holds other bytes than the library');

    // Shared again from the library: a new upload of the same file.
    await page.click('.toolbar-button[aria-label="Recordings"]');
    await page.click('.lib-row .lib-row-name');
    const again = await nextSharePage(page, () => page.click('.lib-callout .share-button'));
    const second = new URL(again.url()).searchParams.get('audio');
    assert.notEqual(second, stored);
    const media2 = Buffer.from(await (await fetch(`${server.url}/media/${second}.mp3`)).arrayBuffer());
    assert.ok(media2.equals(saved));
  });
});

test('the upload popup\'s cancel ends the share quietly: no alert, no share page, the saved file stays', async () => {
  await withPage(server, PHONE, async (page, context) => {
    let opened = 0;
    context.on('page', () => { opened += 1; });
    await record(page, [[2, 0.1, 0]]);
    await page.fill('.save-popup .file-name', 'Held');
    // The server never answers this upload, so its popup stays until it is cancelled.
    await page.route('**/tackupload.cfm', () => {});
    await page.click('.save-popup .save-and-share-button');
    await page.waitForSelector('.progress-popup .progress-cancel', { timeout: 30000 });
    await page.click('.progress-popup .progress-cancel');
    await page.waitForSelector('.progress-popup', { state: 'detached' });
    await page.waitForTimeout(300);
    assert.deepEqual(await alerts(page), []);
    assert.equal(opened, 0);
    assert.deepEqual((await page.evaluate(() => window.tackPiano.home.helper.documents.list())).map((f) => f.fileName), ['Held.mp3']);
  });
});

test('with no connection, sharing says one is needed and uploads nothing; a plain save still works', async () => {
  await withPage(server, TABLET, async (page, context) => {
    // Offline, the encoder comes from the service worker's cache.
    await untilControlled(page);
    await record(page, [[5, 0.1, 0]]);
    await page.fill('.save-popup .file-name', 'Offline');
    await context.setOffline(true);
    await page.click('.save-popup .save-and-share-button');
    await page.waitForSelector('.alert-popup');
    assert.deepEqual(await alerts(page), ['An internet connection is required in order to share.']);
    await closeAlerts(page);
    assert.equal(await page.locator('.save-popup').count(), 1, 'the dialog stays');
    await page.click('.save-popup .save-button');
    await page.waitForSelector('.save-popup', { state: 'detached' });
    assert.deepEqual((await page.evaluate(() => window.tackPiano.home.helper.documents.list())).map((f) => f.fileName), ['Offline.mp3']);
    await context.setOffline(false);
  });
});

test('an upload the server refuses ends in an alert with the server\'s reason; the saved file stays', async () => {
  const small = await startPlayServer({ args: ['--max-upload-mb', '1'] });
  try {
    await withPage(small, TABLET, async (page, context) => {
      let opened = 0;
      context.on('page', () => { opened += 1; });
      // A recording whose last note starts at 70 s: its MP3 (about 1.7 MB) is over the server's 1 MiB.
      await page.click('.toolbar-button[aria-label="Record"]');
      const touch = await touchscreen(page);
      await touch.start([await pointIn(page, 3, 0.1)]);
      await touch.end();
      await page.waitForFunction(() => window.tackPiano.home.helper.sequence?.length === 1);
      await page.evaluate(() => {
        const helper = window.tackPiano.home.helper;
        helper.itemCallback({ index: helper.sequence[0].sampleIndex }, 0.5, helper.firstTime + 70000);
      });
      await page.click('.toolbar-button[aria-label="Stop recording"]');
      await page.waitForSelector('.save-popup');
      await page.fill('.save-popup .file-name', 'Too long');
      await page.click('.save-popup .save-and-share-button');
      await page.waitForSelector('.alert-popup', { timeout: 60000 });
      // The server's own sentence, as the app shows it.
      assert.deepEqual(await alerts(page), ['Error: The recording is larger than 1 MB.']);
      assert.equal(await page.locator('.progress-popup').count(), 0, 'the upload\'s popup is gone');
      const saved = await page.evaluate(() => window.tackPiano.home.helper.documents.list());
      assert.deepEqual(saved.map((f) => f.fileName), ['Too long.mp3']);
      assert.ok(saved[0].size > 1024 * 1024);
      assert.equal(opened, 0);
    }, { tolerated: /status of 413/ });
  } finally {
    await small.stop();
  }
});

test('with the on-screen keyboard up the save dialog scrolls, and every control is reachable in both orientations', async () => {
  // What the keyboard leaves of a phone: 844 by 180 on its side, 390 by 400 upright.
  for (const size of [{ width: 844, height: 180 }, { width: 390, height: 400 }]) {
    await withPage(server, { ...PHONE, viewport: size, screen: { width: 390, height: 844 } }, async (page) => {
      await record(page, [[0, 0.1, 0]]);
      const controls = ['.save-popup .close-button', '.save-popup .file-name', '.save-popup .play-button',
        '.save-popup .save-and-share-button'];
      for (const selector of controls) {
        // Brought into view as the browser does for the focus or a finger's scroll, the control is where
        // a touch on it lands, inside the screen.
        const reach = await page.$eval(selector, (control) => {
          control.scrollIntoView({ block: 'nearest', inline: 'nearest' });
          const box = control.getBoundingClientRect();
          const x = box.left + box.width / 2;
          const y = box.top + box.height / 2;
          const inside = box.top >= 0 && box.bottom <= visualViewport.height && box.left >= 0 && box.right <= visualViewport.width;
          return { inside, hit: control.contains(document.elementFromPoint(x, y)) };
        });
        assert.deepEqual(reach, { inside: true, hit: true }, `${selector} at ${size.width} by ${size.height}`);
      }
      // A button scrolled to answers a tap.
      await page.fill('.save-popup .file-name', 'Side');
      await page.tap('.save-popup .play-button');
      await page.waitForFunction(() => window.tackPiano.home.helper.wav !== null, null, { timeout: 20000 });
    });
  }
});

/** A fresh browser on `device` whose page gets `init` run before its own scripts; answers context and page. */
async function openWith(device, init, arg) {
  const context = await launch(device);
  if (init) await context.addInitScript(init, arg);
  return { context, page: await openPlay(context, server) };
}

const seed = (page, name, bytes) => page.evaluate(([n, b]) =>
  window.tackPiano.home.helper.documents.writeFile(n, 'mp3', new Uint8Array(b)), [name, bytes]);

test('the library downloads a take on request, and where Web Share takes files it sends the take to an app', async () => {
  // This Chromium has no Web Share: the library offers the download only.
  let { context, page } = await openWith(TABLET);
  try {
    const bytes = Array.from({ length: 3000 }, (_, i) => (i * 7) & 255);
    assert.equal(await seed(page, 'Take one', bytes), '');
    await page.click('.toolbar-button[aria-label="Recordings"]');
    await page.waitForSelector('.lib-row');
    assert.equal(await page.isVisible('.lib-callout .send-button'), false);
    assert.equal(await page.getAttribute('.lib-callout .download-button', 'aria-disabled'), 'true');
    await page.click('.lib-row-name');
    assert.equal(await page.getAttribute('.lib-callout .download-button', 'aria-disabled'), 'false');
    const download = page.waitForEvent('download');
    await page.click('.lib-callout .download-button');
    const file = await download;
    assert.equal(file.suggestedFilename(), 'Take one.mp3');
    assert.deepEqual(Array.from(readFileSync(await file.path())), bytes);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }

  // A phone's browser with Web Share for files: the take goes to the share sheet as an MP3 file; closing
  // the sheet is no failure, a refusal is an alert.
  ({ context, page } = await openWith(PHONE, () => {
    window.sent = [];
    window.shareAnswer = null;
    Navigator.prototype.canShare = function canShare(data) {
      return Array.isArray(data?.files) && data.files.every((f) => f instanceof File);
    };
    Navigator.prototype.share = async function share(data) {
      const files = await Promise.all(data.files.map(async (f) => ({ name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer())) })));
      window.sent.push({ title: data.title, files });
      if (window.shareAnswer) throw new DOMException('no', window.shareAnswer);
    };
  }));
  try {
    const bytes = Array.from({ length: 2000 }, (_, i) => (i * 13) & 255);
    await seed(page, 'For the band', bytes);
    await page.click('.toolbar-button[aria-label="Recordings"]');
    await page.waitForSelector('.lib-row');
    await page.click('.lib-row-name');
    await page.click('.lib-callout .send-button');
    await page.waitForFunction(() => window.sent.length === 1);
    assert.deepEqual(await page.evaluate(() => window.sent),
      [{ title: 'For the band', files: [{ name: 'For the band.mp3', type: 'audio/mpeg', bytes }] }]);
    await page.evaluate(() => { window.shareAnswer = 'AbortError'; });
    await page.click('.lib-callout .send-button');
    await page.waitForFunction(() => window.sent.length === 2);
    await page.waitForTimeout(100);
    assert.deepEqual(await alerts(page), []);
    await page.evaluate(() => { window.shareAnswer = 'NotAllowedError'; });
    await page.click('.lib-callout .send-button');
    await page.waitForSelector('.alert-popup');
    assert.deepEqual(await alerts(page), ['Error: no']);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('the first save asks the browser to keep its storage, and the library says when it has not promised to', async () => {
  for (const granted of [false, true]) {
    const { context, page } = await openWith(PHONE, (answer) => {
      window.persistAsked = 0;
      let persisted = false;
      StorageManager.prototype.persisted = async () => persisted;
      StorageManager.prototype.persist = async () => { window.persistAsked++; persisted = answer; return answer; };
    }, granted);
    try {
      await page.click('.toolbar-button[aria-label="Recordings"]');
      await page.waitForSelector('.lib-callout .empty-list');
      assert.equal(await page.isVisible('.lib-callout .storage-note'), false, 'a note over an empty library');
      await page.click('.lib-callout .close-button');
      await seed(page, 'First', [1, 2, 3]);
      await seed(page, 'Second', [4, 5, 6]);
      assert.equal(await page.evaluate(() => window.persistAsked), 1);
      await page.click('.toolbar-button[aria-label="Recordings"]');
      await page.waitForSelector('.lib-row');
      await page.waitForFunction(() => window.tackPiano.home.callout.ready.then(() => true));
      assert.equal(await page.isVisible('.lib-callout .storage-note'), !granted);
      if (!granted) assert.match(await page.textContent('.lib-callout .storage-note'), /may clear them .* Download the ones/);
    } finally {
      await context.close();
    }
  }
});

test('a full storage is an alert that names the cause, and the take stays in the dialog to save once there is room', async () => {
  await withPage(server, TABLET, async (page) => {
    await record(page, [[0, 0.1, 0], [1, 0.5, 150]]);
    // The browser's own quota for the page, far below one take.
    const cdp = await page.context().newCDPSession(page);
    const origin = new URL(page.url()).origin;
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1024 });
    await page.fill('.save-popup .file-name', 'Too big');
    await page.click('.save-popup .save-button');
    await page.waitForSelector('.alert-popup', { timeout: 20000 });
    assert.deepEqual(await alerts(page), ['Error: There is no room left in this browser\'s storage for the recording.']);
    await closeAlerts(page);
    assert.equal(await page.inputValue('.save-popup .file-name'), 'Too big');
    assert.deepEqual(await page.evaluate(() => window.tackPiano.home.helper.documents.list()), []);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    const download = page.waitForEvent('download');
    await page.click('.save-popup .save-button');
    await download;
    await page.waitForSelector('.save-popup', { state: 'detached', timeout: 20000 });
    assert.deepEqual((await page.evaluate(() => window.tackPiano.home.helper.documents.list())).map((f) => f.fileName), ['Too big.mp3']);
  });
});
