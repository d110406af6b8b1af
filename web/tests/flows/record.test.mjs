// Recording in the engine of TACK_WEB_ENGINE, against the real sharing server: record, listen, save
// (the download and the library hold the same bytes), reload and find it in the library to play and
// delete, a name the app refuses, and save and share (the server holds the library's bytes and the
// share page opens; WebKit's driver blocks window.open, so there the page's link to it shows).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  alerts, closeAlerts, engineLabel, library, record, sleep, startPlayServer, until, waitReady, withPlay,
} from './flow.mjs';
import { SHARE_PATH } from '../../../tests/server/tackshare.mjs';

let server;
before(async () => { server = await startPlayServer(); });
after(async () => { await server?.stop(); });

const bytesOf = (page, fileName) => page.evaluate(async (name) =>
  Array.from(new Uint8Array(await window.tackPiano.home.helper.documents.readFile(name))), fileName).then(Buffer.from);

test(`${engineLabel}: a recording is rendered to listen to, saved to the downloads and the library, and after a reload played and deleted`, async () => {
  await withPlay(server, 'tablet', async (page) => {
    const sequence = await record(page, [[1, 0.1, 0], [2, 0.5, 200], [3, 0.9, 200]]);
    assert.deepEqual(sequence.map((n) => n.volume), [1, 0.5, 0.2]);
    await page.click('.save-popup .play-button');
    await until(page, () => window.tackPiano.home.helper.saveView?.isPlaying, null, { what: 'the recording to play' });
    assert.ok(await page.evaluate(() => window.tackPiano.home.helper.wav.length > 44), 'nothing was rendered');

    await page.fill('.save-popup .file-name', 'Morning tune');
    await page.click('.save-popup .save-button');
    await until(page, () => document.querySelector('.save-popup') === null, null, { what: 'the dialog to close' });
    assert.deepEqual(await alerts(page), []);
    const saved = await bytesOf(page, 'Morning tune.mp3');
    assert.ok(saved[0] === 0xff || saved.subarray(0, 3).toString() === 'ID3', 'the saved file is no MP3');
    const deadline = Date.now() + 20000;
    let downloads;
    while ((downloads = await page.downloads()).length === 0 && Date.now() < deadline) await sleep(100);
    assert.deepEqual(downloads.map((d) => d.name), ['Morning tune.mp3']);
    assert.ok(downloads[0].bytes.equals(saved), 'the download holds other bytes than the library');

    await page.reload();
    await waitReady(page);
    assert.deepEqual(await library(page), [{ fileName: 'Morning tune.mp3', size: saved.length }]);
    await page.click('.toolbar-button[aria-label="Recordings"]');
    await until(page, () => document.querySelector('.lib-row') !== null, null, { what: 'the library\'s row' });
    const [name, stats] = await page.evaluate(() => [document.querySelector('.lib-row-name').textContent,
      document.querySelector('.lib-row-stats').textContent]);
    // The date, two spaces and the size in whole kilobytes.
    assert.equal(name, 'Morning tune');
    assert.match(stats, /^\d\d\/\d\d\/\d{4} {2}\d+K$/);
    await page.click('.lib-row .row-play');
    await until(page, () => window.tackPiano.home.callout.rows[0].channel !== null, null, { what: 'the library to play it' });
    await page.click('.lib-callout .delete-button');
    await until(page, () => document.querySelector('.lib-row') === null, null, { what: 'the row to go' });
    assert.equal(await page.evaluate(() => document.querySelector('.lib-callout .empty-list') !== null), true);
    assert.deepEqual(await library(page), []);
    await page.click('.lib-callout .close-button');
    assert.equal(await page.evaluate(() => document.querySelector('.lib-callout')), null);
  });
});

test(`${engineLabel}: names the app refuses are refused with its reasons, and nothing is saved`, async () => {
  await withPlay(server, 'tablet', async (page) => {
    await record(page, [[4, 0.1, 0]]);
    const refused = ['', '..', 'a/b', 'why?'];
    const reasons = await page.evaluate(async (names) => {
      const { content } = await import('./AppContent.js');
      return names.map((name) => content.nameChecks.find((c) => c.name === name)?.problem);
    }, refused);
    for (const [i, name] of refused.entries()) {
      assert.ok(reasons[i], `no reason for ${JSON.stringify(name)} in the app's checks`);
      await page.fill('.save-popup .file-name', name);
      await page.click('.save-popup .save-button');
      await until(page, () => document.querySelector('.alert-popup') !== null, null, { what: `the alert for ${JSON.stringify(name)}` });
      assert.deepEqual(await alerts(page), [reasons[i]], JSON.stringify(name));
      await closeAlerts(page);
    }
    assert.equal(await page.evaluate(() => document.querySelectorAll('.save-popup').length), 1, 'the dialog stays');
    assert.deepEqual(await library(page), []);
    assert.deepEqual(await page.downloads(), []);
  });
});

test(`${engineLabel}: save and share uploads the saved file byte for byte and its share page opens`, async () => {
  await withPlay(server, 'phone', async (page) => {
    await record(page, [[0, 0.5, 0], [8, 0.1, 300]]);
    await page.fill('.save-popup .file-name', 'Evening & rain');
    const share = () => page.click('.save-popup .save-and-share-button');
    let address;
    if (page.opensWindows) {
      address = await page.windowOpened(share);
    } else {
      // Under WebKit's driver the window is refused: the page says so and offers the link.
      await share();
      await until(page, () => document.querySelector('.alert-popup a[href]') !== null, null, { timeout: 60000, what: 'the share link' });
      address = await page.evaluate(() => document.querySelector('.alert-popup a[href]').href);
      assert.deepEqual(await alerts(page), [`Your recording is shared. Open its page: ${address}`]);
      await closeAlerts(page);
    }
    const url = new URL(address);
    assert.equal(url.pathname, SHARE_PATH);
    const stored = url.searchParams.get('audio');
    assert.match(stored, /^\w+$/);
    const saved = await bytesOf(page, 'Evening & rain.mp3');
    const media = Buffer.from(await (await fetch(`${server.url}/media/${stored}.mp3`)).arrayBuffer());
    assert.ok(media.equals(saved), 'the server holds other bytes than the library');

    // The share page itself, in this engine: its title and a player that loads the file.
    await page.goto(address);
    await until(page, () => document.querySelector('audio')?.readyState >= 1, null, { what: 'the share page\'s player' });
    assert.equal(await page.evaluate(() => document.querySelector('h1').textContent), 'Evening & rain');
    // Firefox asks for /favicon.ico by itself, which the share page's policy (no pictures) refuses and logs.
  }, { tolerated: /img-src.*\/favicon\.ico/ });
});
