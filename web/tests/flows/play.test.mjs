// The web instrument's first flows in the engine of TACK_WEB_ENGINE: it loads into the layout's grid, a
// touch plays at the volume of its height and several fingers play at once (where the driver has
// fingers), and the notes are heard: played into a private PulseAudio and recorded from its sink.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { engineLabel, engineName, openPlay, pointIn, scheduled, sleep, startPlayServer, until, withPlay } from './flow.mjs';
import { engineLang, openEngine } from '../engines/index.mjs';
import { soundBursts, startPulse } from '../../../tools/testkit/pulse.mjs';

let server;
before(async () => { server = await startPlayServer(); });
after(async () => { await server?.stop(); });

const HEIGHTS = [[0.1, 1], [0.5, 0.5], [0.9, 0.2]];

test(`${engineLabel}: the test sees the page's console errors, uncaught errors and unhandled rejections`, async () => {
  const page = await openEngine({ device: 'phone' });
  try {
    await openPlay(page, server, 'phone');
    await page.evaluate(() => {
      console.error('provoked');
      setTimeout(() => { throw new Error('thrown'); });
      Promise.reject(new Error('rejected'));
    });
    await until(page, () => window.__tackErrors.length >= 3, null, { what: 'three errors' });
    const seen = (await page.errors()).join('\n');
    for (const what of ['provoked', 'thrown', 'rejected']) assert.match(seen, new RegExp(what));
  } finally {
    await page.close();
  }
});

test(`${engineLabel}: a phone loads into 3 by 3 tiles, a tablet into 5 by 6, each fitting its screen`, async () => {
  for (const [device, rows, cols] of [['phone', 3, 3], ['tablet', 5, 6]]) {
    await withPlay(server, device, async (page) => {
      const grid = await page.evaluate(() => {
        const boxes = Array.from(document.querySelectorAll('.grid .tile'), (t) => t.getBoundingClientRect());
        return {
          notes: Array.from(document.querySelectorAll('.grid .tile'), (t) => t.dataset.note),
          rows: new Set(boxes.map((b) => Math.round(b.y))).size,
          cols: new Set(boxes.map((b) => Math.round(b.x))).size,
          fits: document.documentElement.scrollWidth <= innerWidth && document.documentElement.scrollHeight <= innerHeight,
          pictures: Array.from(document.querySelectorAll('.grid .tile img'), (i) => i.complete && i.naturalWidth > 0),
        };
      });
      assert.equal(grid.notes.length, rows * cols, device);
      assert.equal(new Set(grid.notes).size, rows * cols, `${device}: a tile shown twice`);
      assert.deepEqual([grid.rows, grid.cols, grid.fits], [rows, cols, true], device);
      assert.ok(grid.pictures.every(Boolean), `${device}: a tile's picture did not load`);
      // WebKit takes its language from the locale, and under C.UTF-8 reports one that Intl refuses.
      if (engineName === 'webkit') {
        assert.equal(await page.evaluate(() => navigator.language), engineLang.startsWith('C.') ? 'C' : 'en-US');
      }
    });
  }
});

test(`${engineLabel}: a touch plays its tile at the volume of its height, by thirds`, async () => {
  await withPlay(server, 'tablet', async (page) => {
    const heights = [[0.02, 1], [0.31, 1], [0.35, 0.5], [0.64, 0.5], [0.68, 0.2], [0.98, 0.2]];
    for (const [share] of heights) await page.tap(await pointIn(page, 7, share));
    const played = await scheduled(page);
    const index = await page.evaluate(() => window.tackPiano.home.gridTiles[7].soundVo.index);
    assert.deepEqual(played.map((n) => n.gain), heights.map(([, gain]) => gain));
    assert.ok(played.every((n) => n.index === index), 'another tile played');
  });
});

test(`${engineLabel}: three fingers at once play three tiles at the volumes of their heights and hold them`,
  { skip: engineName === 'webkit' && 'WebKit\'s driver sends touches as one mouse pointer: several fingers are tested in Chromium and Firefox' },
  async () => {
    await withPlay(server, 'phone', async (page) => {
      const fingers = [await pointIn(page, 0, 0.1), await pointIn(page, 4, 0.5), await pointIn(page, 8, 0.9)];
      // The most tiles held at one moment, watched as it happens: a short note ends (and lets its tile go)
      // before a busy machine gets round to looking.
      await page.evaluate(() => {
        const tiles = Array.from(document.querySelectorAll('.grid .tile'));
        window.mostHeld = [];
        new MutationObserver(() => {
          const held = tiles.flatMap((t, i) => (t.classList.contains('pressed') ? [i] : []));
          if (held.length > window.mostHeld.length) window.mostHeld = held;
        }).observe(document.querySelector('.grid'), { subtree: true, attributes: true, attributeFilter: ['class'] });
      });
      const down = await page.fingers(fingers);
      const mostHeld = await page.evaluate(() => window.mostHeld);
      await down.up();
      const tiles = await page.evaluate(() => window.tackPiano.home.gridTiles.map((t) => t.soundVo.index));
      assert.deepEqual(await scheduled(page), [{ index: tiles[0], gain: 1 }, { index: tiles[4], gain: 0.5 }, { index: tiles[8], gain: 0.2 }]);
      assert.deepEqual(mostHeld, [0, 4, 8]);
    });
  });

test(`${engineLabel}: the notes are heard, at the three volumes, through the sound server`, async () => {
  const pulse = await startPulse();
  try {
    await withPlay(server, 'phone', async (page) => {
      // A first touch unlocks the sound and starts the browser's stream (Chromium's first moments of it
      // may be lost); the notes last under half a second, so each of the next three is heard alone.
      await page.tap(await pointIn(page, 0, 0.5));
      await sleep(1000);
      const recording = await pulse.record();
      await sleep(300);
      // The first note after a quiet second may lose its start on a busy machine (the stream wakes up):
      // a loud one goes first, heard but not measured.
      const taps = [[0.02, 1], ...HEIGHTS];
      for (const [share] of taps) {
        await page.tap(await pointIn(page, 4, share));
        await sleep(900);
      }
      const samples = await recording.stop();
      assert.deepEqual((await scheduled(page, 1)).map((n) => n.gain), taps.map(([, gain]) => gain));
      const heardBursts = soundBursts(samples);
      assert.equal(heardBursts.length, 4, `heard ${heardBursts.length} notes, not 4: ${JSON.stringify(heardBursts)}`);
      const bursts = heardBursts.slice(1);
      const [loud, soft, softest] = bursts.map((b) => b.level);
      const heard = `levels ${bursts.map((b) => b.level.toFixed(3)).join(', ')}`;
      // The gains are 1, 0.5 and 0.2; on a quiet machine every engine is heard within 2 % of them, but
      // under the whole test command WebKit's sound loses some of a note's start now and then.
      assert.ok(loud > 0.05, `the loudest note is too quiet: ${heard}`);
      assert.ok(soft / loud > 0.35 && soft / loud < 0.7, `the middle is not about half the top: ${heard}`);
      assert.ok(softest / loud > 0.1 && softest / loud < 0.33, `the bottom is not about a fifth of the top: ${heard}`);
    }, { env: pulse.env });
  } finally {
    await pulse.stop();
  }
});
