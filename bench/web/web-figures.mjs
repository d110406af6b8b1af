// The web instrument's figures, measured in headless Chromium on loopback against the real sharing
// server: what a phone loads before its first note can play and how long that takes (also on a slow mobile
// link, with the whole first visit's bytes), touch to sound, and
// how long a 60-second, 240-note recording takes to render with the engine and to encode to MP3.
//
//     node bench/web/web-figures.mjs          (after ./scripts/build.sh; prints one figure a line)
import {
  launch, openPlay, startPlayServer, PHONE, TABLET, touchscreen, pointIn, untilControlled,
} from '../../web/tests/harness.mjs';

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const print = (name, value, unit) => console.log(`${name.padEnd(34)} ${value}${unit ? ` ${unit}` : ''}`);

const server = await startPlayServer();
try {
  // A first visit: a fresh profile, nothing cached.
  const loads = [];
  for (let run = 0; run < 5; run++) {
    const context = await launch(PHONE);
    const page = await openPlay(context, server);
    loads.push(await page.evaluate(() => {
      const navigation = performance.getEntriesByType('navigation')[0];
      const ready = performance.getEntriesByName('notes-ready')[0]?.startTime ?? performance.now();
      const before = performance.getEntriesByType('resource').filter((r) => r.responseEnd <= ready);
      const bytes = navigation.encodedBodySize + before.reduce((sum, r) => sum + r.encodedBodySize, 0);
      return {
        interactive: navigation.domInteractive, gridShown: performance.getEntriesByName('grid-shown')[0]?.startTime,
        ready, bytes, requests: before.length + 1,
      };
    }));
    await context.close();
  }
  print('first visit, bytes before the first note', Math.round(median(loads.map((l) => l.bytes)) / 1024), 'KiB');
  print('first visit, requests before it', median(loads.map((l) => l.requests)));
  print('first visit, grid shown (median of 5)', median(loads.map((l) => l.gridShown)).toFixed(0), 'ms');
  print('first visit, notes ready (median of 5)', median(loads.map((l) => l.ready)).toFixed(0), 'ms');

  // A first visit on a slow mobile link (150 ms there and back, 1.6 Mbit/s down, 750 kbit/s up), as the
  // browser's own throttling makes it: when the grid shows, when its first note and all of them play,
  // the bytes before the last one could, and everything the visit fetched until the service worker had
  // cached the page (bytes of the bodies the server sent, from its log).
  for (const [layout, device] of [['phone', PHONE], ['tablet', TABLET]]) {
    const slow = [];
    for (let run = 0; run < 3; run++) {
      const logStart = server.log().length;
      const context = await launch(device);
      const page = context.pages()[0] ?? await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
      });
      await page.goto(`${server.url}/play/`, { waitUntil: 'commit' });
      await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 120000 });
      const figures = await page.evaluate(() => {
        const mark = (name) => performance.getEntriesByName(name)[0]?.startTime;
        const ready = mark('notes-ready');
        const navigation = performance.getEntriesByType('navigation')[0];
        const before = performance.getEntriesByType('resource').filter((r) => r.responseEnd <= ready);
        return {
          gridShown: mark('grid-shown'), firstNote: mark('first-note-ready'), ready,
          bytes: navigation.encodedBodySize + before.reduce((sum, r) => sum + r.encodedBodySize, 0), requests: before.length + 1,
        };
      });
      await untilControlled(page);
      await page.waitForTimeout(500);
      const served = server.log().slice(logStart).split('\n').map((line) => /" \d{3} (\d+) /.exec(line)).filter(Boolean);
      figures.visitBytes = served.reduce((sum, m) => sum + Number(m[1]), 0);
      figures.visitRequests = served.length;
      slow.push(figures);
      await context.close();
    }
    const m = (key) => median(slow.map((f) => f[key]));
    print(`slow link, ${layout}: grid shown`, m('gridShown').toFixed(0), 'ms');
    print(`slow link, ${layout}: first note plays`, m('firstNote')?.toFixed(0), 'ms');
    print(`slow link, ${layout}: every note plays`, m('ready').toFixed(0), 'ms');
    print(`slow link, ${layout}: bytes before that`, `${Math.round(m('bytes') / 1024)} KiB in ${m('requests')} requests`);
    print(`slow link, ${layout}: whole first visit`, `${Math.round(m('visitBytes') / 1024)} KiB in ${m('visitRequests')} requests`);
  }

  const context = await launch(TABLET);
  const page = await openPlay(context, server);
  await untilControlled(page);
  const all = await page.evaluate(async () => {
    const cache = await caches.open((await caches.keys()).find((k) => k.startsWith('tackpiano-')) ?? 'none');
    let bytes = 0;
    for (const request of await cache.keys()) bytes += (await (await cache.match(request)).arrayBuffer()).byteLength;
    return { files: (await cache.keys()).length, bytes };
  });
  print('the service worker keeps', `${all.files} files, ${Math.round(all.bytes / 1024)}`, 'KiB');

  // Touch to sound: 60 touches, one finger at a time.
  const touch = await touchscreen(page);
  for (let i = 0; i < 60; i++) {
    await touch.start([await pointIn(page, i % 30, 0.1)]);
    await touch.end();
    await page.waitForTimeout(20);
  }
  const notes = await page.evaluate(() => window.tackPiano.liveSound.scheduled);
  const latencies = notes.map((n) => n.touchToSoundMs);
  print('touch to sound, median', median(latencies).toFixed(1), 'ms');
  print('touch to sound, worst', Math.max(...latencies).toFixed(1), 'ms');
  print('  of which the output latency', notes[0].outputLatencyMs.toFixed(1), 'ms');
  print('  event to scheduled start, median', median(notes.map((n) => n.scheduledAt - n.eventTime)).toFixed(1), 'ms');

  // A 60-second piece of 240 notes of the tablet's list, recorded and rendered through the page's controller
  // as a press of the dialog's play button renders it, then encoded.
  const figures = await page.evaluate(async () => {
    const { Mp3Encoder } = await import('./Mp3Encoder.js');
    const { helper } = window.tackPiano.home;
    const sequence = Array.from({ length: 240 }, (_, i) => ({
      offsetMs: Math.round((i * 57000) / 239), sampleIndex: helper.sounds[(i * 7) % helper.sounds.length],
      volume: [1, 0.5, 0.2][i % 3],
    }));
    // Loaded by the first record press of the touches above.
    await helper.load();
    let t;
    const renders = [];
    let wav;
    for (let run = 0; run < 3; run++) {
      helper.recordButtonClickHandler();
      for (const note of sequence) helper.itemCallback({ index: note.sampleIndex }, note.volume, 1000 + note.offsetMs);
      helper.recordButtonClickHandler();
      t = performance.now();
      wav = await new Promise((resolve) => {
        const playPreview = helper.playPreview;
        helper.playPreview = (bytes) => { helper.playPreview = playPreview; resolve(bytes); };
        helper.controller.play();
      });
      renders.push(performance.now() - t);
      helper.controller.close();
    }
    const encodes = [];
    let mp3;
    for (let run = 0; run < 3; run++) {
      t = performance.now();
      mp3 = await new Mp3Encoder(wav).encode();
      encodes.push(performance.now() - t);
    }
    return { renders, encodes, seconds: (wav.length - 44) / 4 / 44100, mp3: mp3.length };
  });
  print('recording rendered', figures.seconds.toFixed(2), 's of audio');
  print('render, best of 3', Math.min(...figures.renders).toFixed(0), 'ms');
  print('encode to MP3, best of 3', Math.min(...figures.encodes).toFixed(0), 'ms');
  print('encode to MP3, worst of 3', Math.max(...figures.encodes).toFixed(0), 'ms');
  print('MP3 size', Math.round(figures.mp3 / 1024), 'KiB');
  await context.close();
} finally {
  await server.stop();
}
