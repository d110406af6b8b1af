// The web instrument played from MIDI in headless Chromium. The MIDIAccess is not the browser's: this test
// makes one (navigator.requestMIDIAccess replaced before the page loads), with input ports it connects,
// sends notes through and unplugs, since the test machine has no MIDI devices. The page's mapping is the
// app's (app/util/MidiMapping.h, compiled into the engine's module and written into AppContent.js).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPlay, startPlayServer, PHONE, TABLET, scheduledSince } from './harness.mjs';

let server;
before(async () => { server = await startPlayServer(); });
after(async () => { await server?.stop(); });

// Runs in the page before its own scripts: a MIDIAccess of the test's making, and window.testMidi to drive it.
function fakeMidiAccess() {
  const access = { inputs: new Map(), outputs: new Map(), onstatechange: null, sysexEnabled: false };
  const makeInput = (id) => ({ id, name: id, type: 'input', state: 'connected', onmidimessage: null });
  window.testMidi = {
    requests: 0,
    connect(id) {
      const input = makeInput(id);
      access.inputs.set(id, input);
      access.onstatechange?.({ port: input });
    },
    unplug(id) {
      const input = access.inputs.get(id);
      access.inputs.delete(id);
      input.state = 'disconnected';
      access.onstatechange?.({ port: input });
    },
    send(id, bytes) {
      const event = new Event('midimessage');
      Object.defineProperty(event, 'data', { value: new Uint8Array(bytes) });
      access.inputs.get(id).onmidimessage?.(event);
    },
  };
  window.testMidi.connect('pads');
  navigator.requestMIDIAccess = async () => {
    window.testMidi.requests += 1;
    return access;
  };
}

async function withMidiPage(device, fn) {
  const context = await launch(device);
  try {
    await context.addInitScript(fakeMidiAccess);
    const page = await openPlay(context, server);
    await fn(page);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
}

const pressed = (page) => page.$$eval('.grid .tile', (tiles) =>
  tiles.flatMap((t, cell) => (t.classList.contains('pressed') ? [cell] : [])));
const gridIndices = (page) => page.evaluate(() => window.tackPiano.home.gridTiles.map((t) => t.soundVo.index));
const send = (page, port, bytes) => page.evaluate(([p, b]) => window.testMidi.send(p, b), [port, bytes]);

test('MIDI is asked for on the first key or touch, and a note-on plays its cell at its velocity\'s volume', async () => {
  await withMidiPage(TABLET, async (page) => {
    assert.equal(await page.evaluate(() => window.testMidi.requests), 0, 'asked for before any gesture');
    await page.keyboard.press('Shift');
    await page.waitForFunction(() => window.tackPiano.home.midi.on);
    assert.equal(await page.evaluate(() => window.testMidi.requests), 1);

    const indices = await gridIndices(page);
    // C2 (36) plays the top left cell, G2 (43) the second row's second, F4 (65) the last.
    const notes = [[36, 127, 0, 1, '1'], [43, 64, 7, 0.5, '0.75'], [65, 1, 29, 0.2, '0.5']];
    for (const [note, velocity] of notes) await send(page, 'pads', [0x90, note, velocity]);
    assert.deepEqual(await pressed(page), [0, 7, 29]);
    const scheduled = await scheduledSince(page);
    assert.deepEqual(scheduled.map((n) => [n.index, n.gain]), notes.map(([, , cell, gain]) => [indices[cell], gain]));
    const glow = await page.$$eval('.grid .tile .tile-highlight', (h) => h.map((e) => e.style.opacity));
    assert.deepEqual([glow[0], glow[7], glow[29]], notes.map((n) => n[4]));

    // The note-off, and a note-on of velocity 0, release their own tiles; clock, system common messages
    // and notes outside the grid play nothing.
    await send(page, 'pads', [0x80, 36, 0]);
    await send(page, 'pads', [0x90, 43, 0]);
    await send(page, 'pads', [0xf8]);
    await send(page, 'pads', [0xf2, 1, 2]);
    await send(page, 'pads', [0x90, 35, 100]);
    await send(page, 'pads', [0x90, 66, 100]);
    assert.deepEqual(await pressed(page), [29]);
    assert.equal((await scheduledSince(page)).length, 3);

    // With note names on, each tile shows the MIDI note of its cell beside its key.
    await page.click('.toolbar-button[aria-label="Show note names"]');
    const hints = await page.$$eval('.grid .tile .tile-key', (keys) => keys.map((k) => `${k.dataset.key} ${k.dataset.midi}`));
    assert.deepEqual([hints[0], hints[6], hints[29]], ['F1 C2', '1 F#2', 'N F4']);
    assert.match(await page.getAttribute('.grid .tile >> nth=0', 'aria-description'), /MIDI note C2 plays it\./);
  });
});

test('the page\'s mapping is the app\'s table, and shuffle changes what a pad plays', async () => {
  await withMidiPage(PHONE, async (page) => {
    const mapping = await page.evaluate(async () => (await import('./AppContent.js')).MidiMapping);
    // The app's table (tests/app/MidiMappingTest.cpp): chromatic from C2, row by row from the top left.
    for (const [layout, cells] of [['phone', 9], ['tablet', 30]]) {
      const { baseNote, arrangement, cellForNote, heightForVelocity } = mapping[layout];
      assert.deepEqual([baseNote, arrangement], [36, 'chromatic']);
      assert.deepEqual(cellForNote.flatMap((cell, note) => (cell >= 0 ? [[note, cell]] : [])),
        Array.from({ length: cells }, (_, cell) => [36 + cell, cell]), layout);
      assert.equal(heightForVelocity.length, 128);
    }
    await page.mouse.click(5, 5); // the first gesture (on the title bar)
    await page.waitForFunction(() => window.tackPiano.home.midi.on);
    const before = await gridIndices(page);
    await send(page, 'pads', [0x90, 44, 100]);
    assert.deepEqual(await pressed(page), [8]);
    await send(page, 'pads', [0x80, 44, 0]);
    let after;
    do {
      await page.click('.toolbar-button[aria-label="Shuffle"]');
      after = await gridIndices(page);
    } while (after[8] === before[8]);
    const from = (await scheduledSince(page)).length;
    await send(page, 'pads', [0x90, 44, 100]);
    assert.deepEqual((await scheduledSince(page, from)).map((n) => n.index), [after[8]]);
  });
});

test('a port unplugged mid-note releases its tiles, and one plugged in later plays', async () => {
  await withMidiPage(PHONE, async (page) => {
    await page.keyboard.press('Shift');
    await page.waitForFunction(() => window.tackPiano.home.midi.on);
    await page.evaluate(() => window.testMidi.connect('keys'));
    await send(page, 'pads', [0x90, 36, 100]);
    await send(page, 'keys', [0x91, 40, 100]);
    assert.deepEqual(await pressed(page), [0, 4]);
    await page.evaluate(() => window.testMidi.unplug('pads'));
    assert.deepEqual(await pressed(page), [4], 'the unplugged port\'s tile alone is released');
    await send(page, 'keys', [0x81, 40, 0]);
    assert.deepEqual(await pressed(page), []);
  });
});

test('a browser without Web MIDI plays by touch as before', async () => {
  const context = await launch(PHONE);
  try {
    await context.addInitScript(() => { delete Navigator.prototype.requestMIDIAccess; });
    const page = await openPlay(context, server);
    await page.keyboard.press('Shift');
    assert.deepEqual(await page.evaluate(() => [window.tackPiano.home.midi.available, window.tackPiano.home.midi.on]),
      [false, false]);
    await page.keyboard.press('KeyQ');
    assert.equal((await scheduledSince(page)).length, 1);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
});
