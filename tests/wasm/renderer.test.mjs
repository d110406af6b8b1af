// NoteRenderer's contract beyond the bytes: progress, a render replaced by a later one, and the notes and
// sounds it refuses (with a message naming the fault, changing nothing).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { distDir, loadRenderer } from './support.mjs';

const { RenderAbandonedError } = await import(path.join(distDir(), 'NoteRenderer.mjs'));
const tone = new Float32Array(30000).map((_, i) => Math.sin(i / 7) * 0.8);
const note = (offsetMs, sampleIndex = 0, volume = 1) => ({ offsetMs, sampleIndex, volume });
let renderer;

before(async () => {
  renderer = await loadRenderer();
  renderer.addSound(0, [tone]);
  renderer.addSound(1, [tone, tone.map((x) => -x)]);
});

after(() => renderer?.dispose());

test('progress comes after every block, in frames, and once with done equal to total at the end', async () => {
  const calls = [];
  const wave = await renderer.render([note(0), note(10000, 1, 0.5)], { periodMs: 0, onProgress: (d, t) => calls.push([d, t]) });
  assert.equal(wave.length, 44 + 565248 * 4);
  assert.equal(calls.length, 70); // 69 blocks, then the end
  calls.slice(0, -1).forEach(([done, total], i) => assert.deepEqual([done, total], [8192 * (i + 1), 573300]));
  assert.deepEqual(calls.at(-1), [573300, 573300]);
});

test('a later render replaces a running one: the first rejects, the second completes from frame 0', async () => {
  const first = renderer.render([note(0), note(5000)], { periodMs: 0 });
  const second = renderer.render([note(0, 1)], { periodMs: 0 });
  assert.equal(renderer.waveFile(), null, 'no file while a render runs');
  await assert.rejects(first, RenderAbandonedError);
  const wave = await second;
  assert.equal(wave.length, 524332);
  assert.deepEqual(renderer.waveFile(), wave, 'the finished file until the next render starts');
  assert.ok(wave.subarray(44).some((b) => b !== 0), 'the note sounds');

  // Replaced from inside its own progress listener, at its third block.
  let later;
  const calls = [];
  const replaced = renderer.render([note(0), note(5000)], {
    periodMs: 0,
    onProgress: (done) => {
      calls.push(done);
      if (calls.length === 3) later = renderer.render([note(0)], { periodMs: 0 });
    },
  });
  await assert.rejects(replaced, RenderAbandonedError);
  assert.equal((await later).length, 524332);
  assert.deepEqual(calls, [8192, 16384, 24576], 'no progress of the replaced render after it was replaced');
});

test('notes it cannot render are refused with a message, and a running render goes on', () => {
  renderer.start([note(0), note(3000)]);
  renderer.tick();
  const cases = [
    ['no notes', [], /without notes/],
    ['offsets going back', [note(100), note(50)], /go backwards/],
    ['a negative offset', [note(-1)], /note 1: its offset/],
    ['an offset that is not a number', [note(0), { offsetMs: '5', sampleIndex: 0, volume: 1 }], /note 2: its offset/],
    ['an index that is not whole', [note(0, 1.5)], /note 1: its sample index/],
    ['a negative index', [note(0, -1)], /note 1: its sample index/],
    ['a volume that is not a number', [note(0, 0, NaN)], /note 1: its volume/],
    ['a missing note', [note(0), undefined], /note 2: its offset/],
  ];
  for (const [what, performance, message] of cases)
    assert.throws(() => renderer.start(performance), message, what);
  assert.throws(() => renderer.start('0,1,1'), TypeError);
  assert.equal(renderer.done, 8192, 'the running render was left as it was');
  while (renderer.tick());
  assert.equal(renderer.waveFile().length, 44 + 4 * 8192 * ((3000 * 44.1 + 132300) / 8192 | 0));
});

test('sounds it cannot take are refused, and none are taken once rendering has begun', async () => {
  const fresh = await loadRenderer({ simd: false });
  try {
    const cases = [
      ['channels of different lengths', [new Float32Array(4), new Float32Array(5)], RangeError],
      ['no channels', [], TypeError],
      ['three channels', [tone, tone, tone], TypeError],
      ['numbers that are not floats', [[0.1, 0.2]], TypeError],
      ['a sound at another rate', { sampleRate: 48000, numberOfChannels: 1, getChannelData: () => tone }, RangeError],
    ];
    for (const [what, sound, type] of cases)
      assert.throws(() => fresh.addSound(0, sound), type, what);
    assert.throws(() => fresh.addSound(-1, [tone]), RangeError);
    fresh.addSound(0, [tone]);
    fresh.renderNow([note(0)]);
    assert.throws(() => fresh.addSound(1, [tone]), /once the first render has started/);
  } finally {
    fresh.dispose();
    fresh.dispose(); // a second time does nothing
  }
});
