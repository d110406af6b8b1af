// The offline start in the engine of TACK_WEB_ENGINE: after one visit the service worker has the page,
// so with the sharing server gone it starts, plays, records, renders and saves; sharing then says that a
// connection is needed and keeps the dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openEngine } from '../engines/index.mjs';
import { alerts, engineLabel, library, openPlay, record, scheduled, startPlayServer, until, waitReady } from './flow.mjs';

test(`${engineLabel}: after one visit the instrument starts, plays, records and saves with the server gone`, async () => {
  // The server's own limits for one client, as ./scripts/run.sh starts it.
  const server = await startPlayServer({ relaxed: false });
  const page = await openEngine({ device: 'tablet' });
  try {
    await openPlay(page, server, 'tablet');
    await until(page, async () => {
      await navigator.serviceWorker.ready;
      return navigator.serviceWorker.controller !== null;
    }, null, { timeout: 30000, what: 'the service worker to take control' });
    assert.deepEqual(server.log().split('\n').filter((line) => /" 429 /.test(line)), [], 'the server refused requests');
    await server.stop();

    await page.reload();
    await waitReady(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    await record(page, [[2, 0.1, 0], [6, 0.9, 120]]);
    assert.deepEqual((await scheduled(page)).map((n) => n.gain), [1, 0.2]);
    await page.fill('.save-popup .file-name', 'On the train');
    await page.click('.save-popup .play-button');
    await until(page, () => window.tackPiano.home.helper.wav !== null, null, { what: 'the render' });

    await page.click('.save-popup .save-and-share-button');
    await until(page, () => document.querySelector('.alert-popup') !== null, null, { what: 'the alert' });
    assert.deepEqual(await alerts(page), ['An internet connection is required in order to share.']);
    await page.click('.alert-popup .alert-ok');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.save-popup').length), 1, 'the dialog stays');
    await page.click('.save-popup .save-button');
    await until(page, () => document.querySelector('.save-popup') === null, null, { what: 'the dialog to close' });
    await page.reload();
    await waitReady(page);
    const saved = await library(page);
    assert.deepEqual(saved.map((f) => f.fileName), ['On the train.mp3']);
    assert.ok(saved[0].size > 1000);
    // The browser's own log of the requests that found no server is not the page's fault.
    assert.deepEqual((await page.errors()).filter((e) => !/Failed to load resource|ERR_CONNECTION_REFUSED/.test(e)), []);
  } finally {
    await page.close();
    await server.stop().catch(() => {});
  }
});
