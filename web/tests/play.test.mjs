// The web instrument in headless Chromium with phone and tablet emulation: the layouts, touches of several
// fingers at once through the DevTools protocol (volumes by height, slides, held tiles), the keys, the
// audio unlocked by the first touch, and the information screens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  launch, startPlayServer, PHONE, TABLET, touchscreen, pointIn, scheduledSince, tempDir, tileBox, withPage as withPageOf,
} from './harness.mjs';

let server;
before(async () => { server = await startPlayServer(); });
after(async () => { await server?.stop(); });

const withPage = (device, fn, options) => withPageOf(server, device, fn, options);

const gridNotes = (page) => page.$$eval('.grid .tile', (tiles) => tiles.map((t) => t.dataset.note));
const pressed = (page) => page.$$eval('.grid .tile', (tiles) => tiles.map((t) => t.classList.contains('pressed')));

test('a phone gets 3 by 3 of its 20 notes, a tablet 5 by 6 of all 37, distinct after every shuffle', async () => {
  const cases = [
    { device: PHONE, rows: 3, cols: 3, list: 'phoneList', title: 'topBackgroundNoTitle' },
    { device: TABLET, rows: 5, cols: 6, list: 'tabletList', title: 'topBackground' },
  ];
  for (const { device, rows, cols, list, title } of cases) {
    await withPage(device, async (page) => {
      const allowed = await page.evaluate(async (l) => {
        const { content } = await import('./AppContent.js');
        return content[l].map((i) => content.catalogue[i].name);
      }, list);
      for (let deal = 0; deal < 4; deal++) {
        const notes = await gridNotes(page);
        assert.equal(notes.length, rows * cols);
        assert.equal(new Set(notes).size, notes.length, 'a tile shown twice');
        for (const note of notes) assert.ok(allowed.includes(note), `${note} is not in the ${list}`);
        const boxes = await Promise.all(notes.map((_, i) => tileBox(page, i)));
        assert.equal(new Set(boxes.map((b) => Math.round(b.y))).size, rows);
        assert.equal(new Set(boxes.map((b) => Math.round(b.x))).size, cols);
        await page.click('.toolbar-button[aria-label="Shuffle"]');
      }
      assert.match(await page.getAttribute('.top-background', 'src'), new RegExp(`/${title}\\.`));
      assert.equal(await page.locator('.action-area .toolbar-button').count(), 5);
      // Nothing on the page scrolls: it fits the screen exactly.
      assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth <= innerWidth,
        document.documentElement.scrollHeight <= innerHeight]), [true, true]);
    });
  }
  // A phone turned on its side shows the title.
  await withPage({ ...PHONE, viewport: { width: 844, height: 390 }, screen: { width: 844, height: 390 } }, async (page) => {
    assert.match(await page.getAttribute('.top-background', 'src'), /\/topBackground\./);
    assert.equal((await gridNotes(page)).length, 9);
  });
});

test('three fingers at once play three notes at the volumes of their heights and glow as strongly', async () => {
  await withPage(PHONE, async (page) => {
    const touch = await touchscreen(page);
    const fingers = [await pointIn(page, 0, 0.1, 1), await pointIn(page, 4, 0.5, 2), await pointIn(page, 8, 0.9, 3)];
    await touch.start(fingers.slice(0, 1));
    await touch.start(fingers.slice(0, 2));
    await touch.start(fingers);
    const held = await pressed(page);
    const glow = await page.$$eval('.grid .tile .tile-highlight', (h) => h.map((e) => e.style.opacity));
    await touch.end();
    const notes = await scheduledSince(page);
    assert.deepEqual(notes.map((n) => n.gain), [1, 0.5, 0.2]);
    const names = await gridNotes(page);
    const indices = await page.evaluate(async (ns) => {
      const { content } = await import('./AppContent.js');
      return ns.map((name) => content.catalogue.find((row) => row.name === name).index);
    }, [names[0], names[4], names[8]]);
    assert.deepEqual(notes.map((n) => n.index), indices);
    assert.deepEqual([held[0], held[4], held[8], held.filter(Boolean).length], [true, true, true, 3]);
    assert.deepEqual([glow[0], glow[4], glow[8]], ['1', '0.75', '0.5']);
    assert.ok(notes.every((n) => n.touchToSoundMs >= 0 && n.running));
  });
});

test('the volume follows the height at which the finger lands, by thirds at 0.33 and 0.66', async () => {
  await withPage(TABLET, async (page) => {
    const touch = await touchscreen(page);
    const heights = [[0.02, 1], [0.31, 1], [0.35, 0.5], [0.64, 0.5], [0.68, 0.2], [0.98, 0.2]];
    for (const [share] of heights) {
      await touch.start([await pointIn(page, 7, share)]);
      await touch.end();
    }
    assert.deepEqual((await scheduledSince(page)).map((n) => n.gain), heights.map(([, gain]) => gain));
  });
});

test('a finger sliding across a row plays each tile it enters once and leaves them up', async () => {
  await withPage(TABLET, async (page) => {
    const touch = await touchscreen(page);
    const start = await pointIn(page, 0, 0.5);
    const end = await pointIn(page, 5, 0.5);
    await touch.start([start]);
    const steps = 40;
    const held = [];
    for (let s = 1; s <= steps; s++) {
      await touch.move([{ x: start.x + ((end.x - start.x) * s) / steps, y: start.y, id: 0 }]);
      if (s % 8 === 0) held.push((await pressed(page)).slice(0, 6).filter(Boolean).length);
    }
    const before = await pressed(page);
    await touch.end();
    const names = (await gridNotes(page)).slice(0, 6);
    const played = await page.evaluate(async () => {
      const { content } = await import('./AppContent.js');
      return window.tackPiano.liveSound.scheduled.map((n) => content.catalogue[n.index].name);
    });
    assert.deepEqual(played, names);
    assert.ok(held.every((n) => n <= 1), `more than one tile held by one finger: ${held}`);
    assert.deepEqual(before.slice(0, 5), [false, false, false, false, false]);
    assert.deepEqual((await pressed(page)).filter(Boolean), []);
  });
});

test('a second finger on a held tile plays nothing; a held tile is up again when its sound ends', async () => {
  await withPage(PHONE, async (page) => {
    const touch = await touchscreen(page);
    // The tile of the longest note, so that it is surely still held when the second finger comes.
    const tile = await page.evaluate(() => {
      const { home, liveSound } = window.tackPiano;
      const seconds = home.gridTiles.map((t) => liveSound.buffers.get(t.soundVo.index).duration);
      return seconds.indexOf(Math.max(...seconds));
    });
    const first = await pointIn(page, tile, 0.2, 1);
    const second = await pointIn(page, tile, 0.8, 2);
    await touch.start([first]);
    await touch.start([first, second]);
    assert.equal((await scheduledSince(page)).length, 1);
    // Every note is shorter than a second: the tile lets go although both fingers stay.
    await page.waitForFunction((t) => !document.querySelectorAll('.grid .tile')[t].classList.contains('pressed'), tile, { timeout: 3000 });
    await touch.move([{ ...first, y: first.y + 2 }, second]);
    assert.equal((await scheduledSince(page)).length, 1, 'a finger resting on the tile played it again');
    await touch.end();
    // No scrolling, zooming or menu came of any of it.
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
  });
});

test('the grid takes no scroll, zoom, selection or menu', async () => {
  await withPage(PHONE, async (page) => {
    const refused = await page.evaluate(() => {
      const grid = document.querySelector('.grid');
      return ['contextmenu', 'selectstart', 'dragstart'].map((type) => {
        const event = new Event(type, { bubbles: true, cancelable: true });
        grid.querySelector('.tile').dispatchEvent(event);
        return event.defaultPrevented;
      });
    });
    assert.deepEqual(refused, [true, true, true]);
    assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.body).touchAction,
      getComputedStyle(document.querySelector('.grid')).touchAction]), ['manipulation', 'none']);
    const touch = await touchscreen(page);
    const a = await pointIn(page, 4, 0.5, 1);
    const b = await pointIn(page, 0, 0.5, 2);
    await touch.start([a, b]);
    await touch.move([{ ...a, x: a.x + 80, y: a.y + 160 }, { ...b, x: b.x - 40, y: b.y - 120 }]);
    await touch.end();
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
  });
});

test('the keys play the cells of their rows, Shift softer and Control softest', async () => {
  await withPage(PHONE, async (page) => {
    const names = await gridNotes(page);
    for (const [key, modifier] of [['q', null], ['s', 'Shift'], ['c', 'Control'], ['e', 'Alt']]) {
      if (modifier) await page.keyboard.down(modifier);
      await page.keyboard.down(key);
      await page.keyboard.down(key); // a repeat plays nothing
      await page.keyboard.up(key);
      if (modifier) await page.keyboard.up(modifier);
    }
    const played = await page.evaluate(async () => {
      const { content } = await import('./AppContent.js');
      return window.tackPiano.liveSound.scheduled.map((n) => [content.catalogue[n.index].name, n.gain]);
    });
    assert.deepEqual(played, [[names[0], 1], [names[4], 0.5], [names[8], 0.2], [names[2], 0.2]]);
  });
});

test('the sound is locked until the first touch, which unlocks it and still plays its note', async () => {
  await withPage(PHONE, async (page) => {
    assert.equal(await page.evaluate(() => window.tackPiano.liveSound.context.state), 'suspended');
    const touch = await touchscreen(page);
    await touch.start([await pointIn(page, 1, 0.1)]);
    await touch.end();
    await page.waitForFunction(() => window.tackPiano.liveSound.context.state === 'running', null, { timeout: 3000 });
    const notes = await scheduledSince(page);
    assert.equal(notes.length, 1);
    assert.equal(notes[0].gain, 1);
  }, { audioLocked: true });
});

test('the information screens take the grid\'s place and give it back', async () => {
  await withPage(PHONE, async (page) => {
    await page.click('.toolbar-button[aria-label="Information"]');
    assert.deepEqual(await page.$$eval('.action-area .toolbar-button', (b) => b.map((e) => e.disabled)),
      [false, true, true, true, true]);
    assert.equal(await page.isVisible('.grid'), false);
    assert.equal(await page.locator('.info-view.phone .credit-link').count(), 7);
    const addresses = await page.$$eval('.credit-link', (links) => links.map((a) => a.href));
    assert.equal(new Set(addresses).size, 7);
    assert.ok(addresses.every((a) => a.startsWith('http://www.')));
    await page.click('.info-view .close-button');
    assert.equal(await page.isVisible('.grid'), true);
    assert.equal(await page.isEnabled('.toolbar-button[aria-label="Record"]'), true);
  });
  await withPage(TABLET, async (page) => {
    await page.click('.toolbar-button[aria-label="Information"]');
    const highlighted = () => page.$$eval('.nav-label.highlighted', (l) => l.map((e) => e.textContent));
    assert.deepEqual(await highlighted(), ['Guide']);
    await page.click('.nav-label >> text=Essay');
    assert.deepEqual(await highlighted(), ['Essay']);
    await page.click('.nav-label >> text=Guide');
    assert.deepEqual(await highlighted(), ['Guide']);
    await page.click('.nav-label >> text=Credits');
    assert.equal(await page.locator('.info-view.tablet .credit-link').count(), 7);
    assert.match(await page.getAttribute('.write-to-us', 'href'), /^mailto:.+@/);
    // The title picture and the information button both return to the grid; the section is kept.
    await page.click('.top-background');
    assert.equal(await page.isVisible('.grid'), true);
    await page.click('.toolbar-button[aria-label="Information"]');
    assert.deepEqual(await highlighted(), ['Credits']);
    await page.click('.toolbar-button[aria-label="Close information"]');
    assert.equal(await page.isVisible('.grid'), true);
  });
});

test('a tile is in the Tab order and plays at the keys\' volume on Enter, Space and a screen reader\'s click', async () => {
  await withPage(PHONE, async (page) => {
    const names = await gridNotes(page);
    // Tab from the page's start: the five toolbar buttons, then the nine tiles in grid order.
    const order = [];
    for (let i = 0; i < 14; i++) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.getAttribute('aria-label')));
    }
    assert.deepEqual(order.slice(5), names);
    assert.deepEqual(order.slice(0, 5), ['Information', 'Shuffle', 'Show note names', 'Record', 'Recordings']);
    // The focused (ninth) tile: Enter holds it until the key comes up; Space does the same, once however long.
    const tile = page.locator('.grid .tile').nth(8);
    await page.keyboard.down('Enter');
    assert.equal(await tile.evaluate((t) => t.classList.contains('pressed')), true);
    await page.keyboard.up('Enter');
    assert.equal(await tile.evaluate((t) => t.classList.contains('pressed')), false);
    await page.keyboard.down(' ');
    await page.keyboard.down(' ');
    await page.keyboard.up(' ');
    // What VoiceOver and TalkBack send on a double tap: a click with no pointer before it.
    await page.locator('.grid .tile').nth(3).evaluate((t) => t.click());
    const played = await page.evaluate(async () => {
      const { content } = await import('./AppContent.js');
      return window.tackPiano.liveSound.scheduled.map((n) => [content.catalogue[n.index].name, n.gain]);
    });
    assert.deepEqual(played, [[names[8], 1], [names[8], 1], [names[3], 1]]);
  });
});

test('a touch and a mouse press play a tile once, not again at the click that follows them', async () => {
  await withPage(TABLET, async (page) => {
    const touch = await touchscreen(page);
    await touch.start([await pointIn(page, 2, 0.9)]);
    await touch.end();
    const box = await tileBox(page, 9);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.5, { delay: 1500 }); // held 1.5 s
    assert.deepEqual((await scheduledSince(page)).map((n) => n.gain), [0.2, 0.5]);
  });
});

test('on a slow link the grid says its notes are coming, takes no touch on a tile not ready, and no raw message shows', async () => {
  const context = await launch(PHONE);
  try {
    const page = context.pages()[0] ?? await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(new Error(m.text())); });
    // A phone on a poor mobile link: 150 ms there and back, 1.6 Mbit/s down, 750 kbit/s up.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
    // Not until the page's load event: by then its pictures, and with them most notes, are in.
    await page.goto(`${server.url}/play/`, { waitUntil: 'commit' });
    await page.waitForSelector('.grid .tile');
    const status = page.locator('.loading-status');
    await status.waitFor();
    assert.match(await status.textContent(), /^Loading the notes: \d+ of 20$/);
    assert.equal(await status.getAttribute('role'), 'status');
    // A tile whose note is still coming shows it and plays nothing when touched.
    const waiting = await page.evaluate(() => window.tackPiano.home.gridTiles.findIndex((t) => !t.isReady));
    assert.ok(waiting >= 0, 'every note was ready before the grid showed');
    assert.deepEqual(await page.locator('.grid .tile').nth(waiting).evaluate((t) =>
      [t.classList.contains('loading'), t.getAttribute('aria-disabled')]), [true, 'true']);
    const touch = await touchscreen(page);
    await touch.start([await pointIn(page, waiting, 0.1)]);
    await touch.end();
    await page.locator('.grid .tile').nth(waiting).evaluate((t) => t.click());
    assert.equal((await scheduledSince(page)).length, 0);
    assert.deepEqual(await page.locator('.grid .tile').nth(waiting).evaluate((t) => t.classList.contains('pressed')), false);
    await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 60000 });
    assert.equal(await status.isVisible(), false);
    assert.equal(await page.locator('.grid .tile.loading').count(), 0);
    // Every text the grid shows is a note's name or a key: nothing about loading failures.
    const texts = await page.$$eval('.grid .tile', (tiles) => tiles.map((t) => t.innerText.trim()));
    assert.ok(texts.every((t) => !/load|error|note \d/i.test(t)), texts.join(' | '));
    await touch.start([await pointIn(page, waiting, 0.1)]);
    await touch.end();
    assert.equal((await scheduledSince(page)).length, 1);
    assert.deepEqual(errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('the page draws its texts with its own Roboto and Carlito, with the system\'s copies of both hidden', async () => {
  // Chromium's font configuration without the Debian packages' folders of those two faces.
  const dir = tempDir('tackpiano-web-fonts-');
  const config = path.join(dir, 'fonts.conf');
  writeFileSync(config, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <cachedir>${dir}/cache</cachedir>
  <selectfont><rejectfont>
    <glob>/usr/share/fonts/truetype/roboto/*</glob>
    <glob>/usr/share/fonts/truetype/crosextra/*</glob>
  </rejectfont></selectfont>
</fontconfig>
`);
  try {
    await withPage(PHONE, async (page) => {
      await page.click('.toolbar-button[aria-label="Show note names"]');
      await page.evaluate(() => {
        // A face only the system has, from the same folder: it must not be found.
        const probe = document.createElement('span');
        probe.className = 'font-probe';
        probe.style.fontFamily = '"Roboto Condensed", serif';
        probe.textContent = 'Probe';
        document.body.append(probe);
      });
      await page.click('.toolbar-button[aria-label="Information"]');
      await page.evaluate(() => document.fonts.ready);
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('DOM.enable');
      await cdp.send('CSS.enable');
      const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
      const fontsOf = async (selector) => {
        const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
        const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
        return fonts.map((f) => `${f.familyName}${f.isCustomFont ? ' (the page\'s)' : ''}`);
      };
      assert.deepEqual(await fontsOf('.info-title'), ['Roboto (the page\'s)']);
      assert.deepEqual(await fontsOf('.essay-paragraph'), ['Carlito (the page\'s)']);
      assert.deepEqual(await fontsOf('.app-info-title'), ['Roboto (the page\'s)']);
      const probe = await fontsOf('.font-probe');
      assert.ok(probe.every((f) => !/Roboto/.test(f)), `a hidden system face drew: ${probe}`);
      const faces = await page.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded')
        .map((f) => `${f.family} ${f.weight}`).sort());
      assert.deepEqual(faces, ['Carlito 400', 'Roboto 400', 'Roboto 700']);
    }, { extra: { env: { ...process.env, FONTCONFIG_FILE: config } } });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
