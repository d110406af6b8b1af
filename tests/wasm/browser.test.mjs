// The notes and the renderer in headless Chromium, under the web instrument's page policy: the 37 MP3
// notes decoded by the browser (decodeAudioData, and NoteDecoder's gapless cut) beside libmpg123's gapless
// decode, with a table of lengths, onsets and correlations; and the renderer giving the native bytes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PAGE_HELPERS, base64ToFloats, floatsToBase64, openPage } from './browser.mjs';
import { distDir, readFloatWave, required, run, tempDir, writePerformance } from './support.mjs';

const FRAME = 1152; // samples per channel in one MP3 frame
const MS = 44.1; // samples per millisecond

let work;
let browser;
let mp3Names;
const reference = {}; // file name -> [left, right] from libmpg123

before(async () => {
  work = tempDir('tackpiano-wasm-browser-');
  const notes = required('TACKPIANO_NOTES_DIR');
  mp3Names = readdirSync(notes).filter((name) => name.endsWith('.mp3')).sort();
  assert.equal(mp3Names.length, 37);
  await run('mkdir', [path.join(work, 'byName'), path.join(work, 'byIndex'), path.join(work, 'hashed')]);
  await run(required('TACKPIANO_DECODE'), [path.join(work, 'byName'), ...mp3Names.map((n) => path.join(notes, n))]);
  await run(required('TACKPIANO_DECODE'), [path.join(work, 'byIndex')]);
  for (const name of mp3Names)
    reference[name] = readFloatWave(path.join(work, 'byName', name.replace(/\.mp3$/, '.wav')));
  browser = await openPage({ '/dist/': distDir(), '/notes/': notes, '/hashed/': path.join(work, 'hashed') });
  await browser.page.evaluate(PAGE_HELPERS);
});

after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// The first sample whose level reaches 1% of the note's peak (both channels).
function onset([left, right], peak) {
  for (let i = 0; i < left.length; i++)
    if (Math.max(Math.abs(left[i]), Math.abs(right[i])) >= 0.01 * peak) return i;
  return -1;
}

function peakOf([left, right]) {
  let peak = 0;
  for (let i = 0; i < left.length; i++) peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
  return peak;
}

// Pearson correlation of both channels over the samples both decodes have, aligned at their first sample.
function correlation(a, b) {
  const n = Math.min(a[0].length, b[0].length);
  let sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (let c = 0; c < 2; c++) {
    for (let i = 0; i < n; i++) {
      const x = a[c][i], y = b[c][i];
      sa += x; sb += y; saa += x * x; sbb += y * y; sab += x * y;
    }
  }
  const count = 2 * n;
  const cov = sab - (sa * sb) / count;
  return cov / Math.sqrt((saa - (sa * sa) / count) * (sbb - (sb * sb) / count));
}

// The largest difference of one sample, over the samples both decodes have.
function largestDifference(a, b) {
  let largest = 0;
  for (let c = 0; c < 2; c++)
    for (let i = 0; i < Math.min(a[c].length, b[c].length); i++) largest = Math.max(largest, Math.abs(a[c][i] - b[c][i]));
  return largest;
}

function compare(name, decoded) {
  const ref = reference[name];
  const peak = peakOf(ref);
  return {
    length: decoded[0].length - ref[0].length,
    onsetMs: (onset(decoded, peak) - onset(ref, peak)) / MS,
    correlation: correlation(ref, decoded),
    difference: largestDifference(ref, decoded),
  };
}

// The MP3 without its first frame, the one that holds the length record: what a browser that ignores the
// record decodes. The notes are MPEG-1 Layer III: 144 bytes per kbit/s per 44.1 kHz, plus a padding byte.
const KBITS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
function withoutTagFrame(bytes) {
  assert.ok(bytes[0] === 0xff && (bytes[1] & 0xfe) === 0xfa && ((bytes[2] >> 2) & 3) === 0, 'an MPEG-1 Layer III frame at 44.1 kHz first');
  return bytes.subarray(Math.floor((144 * KBITS[bytes[2] >> 4] * 1000) / 44100) + ((bytes[2] >> 1) & 1));
}

test('the 37 notes decoded in Chromium line up with libmpg123\'s gapless decode, with and without the LAME tag', async () => {
  const untagged = Object.fromEntries(mp3Names.map((name) =>
    [name, withoutTagFrame(readFileSync(path.join(required('TACKPIANO_NOTES_DIR'), name))).toString('base64')]));
  const decoded = await browser.page.evaluate(async ({ names, untagged }) => {
    const { NoteDecoder } = await import('/dist/NoteDecoder.mjs');
    const { LameTag } = await import('/dist/LameTag.mjs');
    const decoder = new NoteDecoder();
    const decode = (bytes) => new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes);
    const channels = (b, start = 0, length = b.length) => [0, 1].map((c) =>
      window.floatsToBase64(b.getChannelData(Math.min(c, b.numberOfChannels - 1)).subarray(start, start + length)));
    const out = {};
    for (const name of names) {
      const bytes = await (await fetch(`/notes/${encodeURIComponent(name)}`)).arrayBuffer();
      const cut = await decoder.decode(bytes);
      const bare = await decode(window.base64ToBytes(untagged[name]).buffer);
      const { start, length } = LameTag.read(bytes).locate(bare.length);
      out[name] = {
        raw: channels(await decode(bytes.slice(0))), cut: channels(cut), rate: cut.sampleRate,
        bare: channels(bare), bareCut: channels(bare, start, length),
      };
    }
    return out;
  }, { names: mp3Names, untagged });

  const VARIANTS = ['raw', 'cut', 'bare', 'bareCut'];
  const rows = mp3Names.map((name) => ({
    name, samples: reference[name][0].length, rate: decoded[name].rate,
    ...Object.fromEntries(VARIANTS.map((v) => [v, compare(name, decoded[name][v].map(base64ToFloats))])),
  }));
  const fmt = (r) => `${String(r.length).padStart(6)} ${r.onsetMs.toFixed(2).padStart(6)} ${r.correlation.toFixed(4).padStart(7)} ${r.difference.toExponential(0).padStart(5)}`;
  const heading = ' length  onset   corr. differ';
  const lines = [
    `Chromium ${browser.version} decoding the notes, against libmpg123's gapless decode: length in samples, onset in ms,`,
    'correlation, largest sample difference; as is, cut by NoteDecoder, and the same for the files without their tag frame',
    `${'note'.padEnd(17)} samples |${heading} |${heading} |${heading} |${heading}`,
    `${' '.repeat(25)} | decodeAudioData as is     | NoteDecoder               | decodeAudioData as is     | cut by the LAME tag`,
    ...rows.map((r) => `${r.name.padEnd(17)} ${String(r.samples).padStart(7)} | ${VARIANTS.map((v) => fmt(r[v])).join(' | ')}`),
  ];
  for (const v of ['cut', 'bareCut']) {
    lines.push(`worst, ${v === 'cut' ? 'NoteDecoder' : 'cut by the tag'}: length ${Math.max(...rows.map((r) => Math.abs(r[v].length)))} samples, ` +
      `onset ${Math.max(...rows.map((r) => Math.abs(r[v].onsetMs))).toFixed(2)} ms, correlation ${Math.min(...rows.map((r) => r[v].correlation)).toFixed(6)}, ` +
      `difference ${Math.max(...rows.map((r) => r[v].difference)).toExponential(1)}`);
  }
  console.log(lines.join('\n'));

  for (const r of rows) {
    assert.equal(r.rate, 44100, r.name);
    for (const v of ['cut', 'bareCut']) {
      assert.ok(Math.abs(r[v].length) <= FRAME, `${r.name} (${v}): length off by ${r[v].length} samples`);
      assert.ok(Math.abs(r[v].onsetMs) <= 1, `${r.name} (${v}): onset off by ${r[v].onsetMs} ms`);
      assert.ok(r[v].correlation > 0.99, `${r.name} (${v}): correlation ${r[v].correlation}`);
    }
  }
  assert.deepEqual(browser.errors, []);
});

test('bytes that are no MP3 are refused with the browser\'s error', async () => {
  const message = await browser.page.evaluate(async () => {
    const { NoteDecoder } = await import('/dist/NoteDecoder.mjs');
    try {
      await new NoteDecoder().decode(new TextEncoder().encode('not a note at all'));
      return null;
    } catch (e) {
      return `${e.name}: ${e.message}`;
    }
  });
  assert.match(message ?? 'it decoded', /EncodingError/);
});

test('the renderer loads under the page policy, from hashed file names too, and renders the native bytes', async () => {
  const performance = [
    { offsetMs: 0, sampleIndex: 12, volume: 1 }, { offsetMs: 240, sampleIndex: 30, volume: 0.5 },
    { offsetMs: 240, sampleIndex: 2, volume: 0.2 }, { offsetMs: 1990, sampleIndex: 36, volume: 1 },
  ];
  writePerformance(path.join(work, 'p.csv'), performance);
  await run(required('TACKPIANO_RENDER'), ['--sounds', path.join(work, 'byIndex'), path.join(work, 'p.csv'), '-o', path.join(work, 'p.wav')]);
  const notes = {};
  for (let index = 0; index <= 36; index++)
    notes[index] = readFloatWave(path.join(work, 'byIndex', `${index}.wav`)).map(floatsToBase64);
  // The policy is in force: a script of the page may not evaluate text (the embind of a default emscripten
  // build would, making its functions with new Function).
  writeFileSync(path.join(work, 'hashed', 'probe.mjs'),
    "export function evaluate() { try { return new Function('return 2')(); } catch (e) { return e.name; } }\n");
  assert.equal(await browser.page.evaluate(async () => (await import('/hashed/probe.mjs')).evaluate()), 'EvalError');
  // The module files under other names, as a build that puts a content hash in them would serve them.
  const hashed = {};
  for (const name of readdirSync(distDir()).filter((n) => n.startsWith('tackpiano-engine'))) {
    hashed[name] = name.replace(/\.(mjs|wasm)$/, '.0123abcd9.$1');
    copyFileSync(path.join(distDir(), name), path.join(work, 'hashed', hashed[name]));
  }
  const wave = await browser.page.evaluate(async ({ notes, performance, hashed }) => {
    const { NoteRenderer } = await import('/dist/NoteRenderer.mjs');
    const requested = [];
    const renderer = await NoteRenderer.load({ locate: (name) => { requested.push(name); return `/hashed/${hashed[name]}`; } });
    for (const [index, channels] of Object.entries(notes))
      renderer.addSound(Number(index), channels.map(window.base64ToFloats));
    const progress = [];
    const bytes = await renderer.render(performance, { periodMs: 0, onProgress: (done, total) => progress.push([done, total]) });
    renderer.dispose();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { bytes: btoa(text), progress, requested, simd: NoteRenderer.simdSupported() };
  }, { notes, performance, hashed });
  assert.ok(wave.simd, 'Chromium runs WebAssembly SIMD');
  assert.deepEqual(wave.requested, ['tackpiano-engine-simd.mjs', 'tackpiano-engine-simd.wasm']);
  const native = readFileSync(path.join(work, 'p.wav'));
  assert.ok(Buffer.from(wave.bytes, 'base64').equals(native));
  const last = wave.progress.at(-1);
  assert.equal(last[0], last[1]);
  assert.equal(wave.progress.length, (native.length - 44) / 4 / 8192 + 1);
  assert.deepEqual(browser.errors, []);
});
