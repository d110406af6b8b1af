// The engine in WebAssembly renders the same bytes as the native renderer: the same performances, from the
// same decoded notes (libmpg123's, through tackpiano-decode), rendered by tackpiano-render and by the
// compiled module under Node, give identical wave files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { loadRenderer, readFloatWave, readPerformance, required, run, tempDir, writePerformance } from './support.mjs';

const note = (offsetMs, sampleIndex, volume) => ({ offsetMs, sampleIndex, volume });
const VOLUMES = [1, 0.5, 0.2];

// Each case: its notes, and the file size where it is fixed by the render's arithmetic.
const CASES = {
  'one note': { notes: [note(0, 16, 1)], bytes: 524332 },
  // 40 notes 5 ms apart: every note lasts longer than 0.2 s, so notes 33 to 40 find no free voice.
  'a burst of 40 notes': { notes: Array.from({ length: 40 }, (_, i) => note(5 * i, (7 * i) % 37, VOLUMES[i % 3])) },
  'notes at one offset': {
    notes: [note(0, 3, 1), ...[0, 9, 18, 27, 36].map((index, i) => note(1500, index, VOLUMES[i % 3])), note(1500, 9, 1)],
  },
  'the last note at 10000 ms': { notes: [note(0, 20, 0.5), note(2500, 5, 1), note(10000, 36, 0.2)], bytes: 2261036 },
  // '60 s, 240 notes' is added from the benchmarks' seeded performance.
};

let work;
const renderers = {}; // 'SIMD' and 'without SIMD': the two compiled modules
const native = {}; // case name -> the native renderer's wave file

before(async () => {
  work = tempDir('tackpiano-wasm-parity-');
  const notesDir = path.join(work, 'notes');
  await run('mkdir', [notesDir]);
  await run(required('TACKPIANO_DECODE'), [notesDir]);
  await run(required('RENDER_BENCH_PERFORMANCE'), [path.join(work, 'piece.csv'), path.join(work, 'piece.mid')]);
  CASES['60 s, 240 notes'] = { notes: readPerformance(path.join(work, 'piece.csv')) };

  await Promise.all(Object.entries(CASES).map(async ([name, { notes }], i) => {
    const csv = path.join(work, `${i}.csv`);
    const wav = path.join(work, `${i}.wav`);
    writePerformance(csv, notes);
    await run(required('TACKPIANO_RENDER'), ['--sounds', notesDir, csv, '-o', wav]);
    native[name] = readFileSync(wav);
  }));

  for (const [name, simd] of [['SIMD', true], ['without SIMD', false]]) {
    renderers[name] = await loadRenderer({ simd });
    for (let index = 0; index <= 36; index++)
      renderers[name].addSound(index, readFloatWave(path.join(notesDir, `${index}.wav`)));
  }
});

after(() => {
  for (const renderer of Object.values(renderers)) renderer.dispose();
  if (work) rmSync(work, { recursive: true, force: true });
});

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

test('the decoded notes are the catalogue\'s: the native render from them equals the render from the MP3s', async () => {
  const fromCatalogue = path.join(work, 'catalogue.wav');
  await run(required('TACKPIANO_RENDER'), [path.join(work, 'piece.csv'), '-o', fromCatalogue]);
  assert.ok(readFileSync(fromCatalogue).equals(native['60 s, 240 notes']));
});

test('every performance renders to the native bytes, in both modules, one render after another', () => {
  // Twice over, in opposite orders, so a render that leaves state behind for the next one shows.
  const names = Object.keys(CASES);
  for (const [module, renderer] of Object.entries(renderers)) {
    for (const name of [...names, ...[...names].reverse()]) {
      const wave = renderer.renderNow(CASES[name].notes);
      assert.ok(wave, name);
      if (CASES[name].bytes) assert.equal(wave.length, CASES[name].bytes, name);
      const at = firstDifference(wave, native[name]);
      assert.equal(at, -1, `${module}, ${name}: the wave files differ from byte ${at} (sizes ${wave.length}, ${native[name].length})`);
    }
  }
});

test('the burst goes past the 32 voices: its notes 33 to 40 sound nothing', () => {
  const burst = CASES['a burst of 40 notes'].notes;
  const first32 = renderers.SIMD.renderNow(burst.slice(0, 32));
  const all = native['a burst of 40 notes'];
  assert.ok(all.length > first32.length);
  assert.ok(Buffer.from(first32.subarray(44)).equals(all.subarray(44, first32.length)));
});
