// LameTag: the length record of the notes' MP3 files, and where the encoded audio lies in what a decoder
// gives, whether the decoder honoured the record or not.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { distDir, required } from './support.mjs';

const { LameTag, DECODER_DELAY } = await import(path.join(distDir(), 'LameTag.mjs'));
const notesDir = () => required('TACKPIANO_NOTES_DIR');
const note = (name) => readFileSync(path.join(notesDir(), name));

test('every note records its frames, the encoder\'s delay and padding', () => {
  const names = readdirSync(notesDir()).filter((n) => n.endsWith('.mp3'));
  assert.equal(names.length, 37);
  for (const name of names) {
    const tag = LameTag.read(note(name));
    assert.ok(tag, name);
    assert.equal(tag.encoder, 'LAME3.100', name);
    assert.equal(tag.sampleRate, 44100, name);
    assert.equal(tag.delay, 576, name);
    assert.ok(tag.padding >= DECODER_DELAY && tag.padding < 576 + 2 * 1152, `${name}: padding ${tag.padding}`);
    assert.equal(tag.sampleCount, tag.frames * 1152 - tag.delay - tag.padding, name);
  }
  // One worked by hand from the file's bytes: 19 frames, 576 + 1131 samples cut.
  assert.equal(LameTag.read(note('A#3 MF STAC.mp3')).sampleCount, 20181);
});

test('where the audio lies in a decoder\'s output', () => {
  const tag = LameTag.read(note('A#3 MF STAC.mp3')); // 19 frames, delay 576, padding 1131
  const full = 19 * 1152;
  const cases = [
    ['a gapless decoder', 20181, { start: 0, length: 20181 }],
    ['one cut short', 20000, { start: 0, length: 20000 }],
    ['every frame decoded', full, { start: 576 + DECODER_DELAY, length: 20181 }],
    ['the tag\'s frame decoded as silence too', full + 1152, { start: 1152 + 576 + DECODER_DELAY, length: 20181 }],
    ['the decoder\'s own lag already cut', full - DECODER_DELAY, { start: 576, length: 20181 }],
    ['more cut at the start than the delay', full - 1500, { start: 0, length: 20181 }],
  ];
  for (const [what, decoded, expected] of cases)
    assert.deepEqual(tag.locate(decoded), expected, what);
});

test('a tag behind an ID3v2 tag is found; bytes without one give null and never throw', () => {
  const bytes = note('A#3 MF STAC.mp3');
  const id3 = Buffer.concat([Buffer.from('ID3\x03\x00\x00\x00\x00\x00\x14', 'latin1'), Buffer.alloc(20), bytes]);
  assert.equal(LameTag.read(id3)?.sampleCount, 20181);
  assert.equal(LameTag.read(new Uint8Array(id3).buffer)?.sampleCount, 20181);
  const noTag = Buffer.from(bytes);
  noTag.write('Junk', bytes.indexOf('Xing'), 'latin1');
  for (const [what, data] of [['no Xing or Info header', noTag], ['not an MP3', Buffer.from('not a note at all')],
    ['nothing', new Uint8Array(0)], ['cut inside the header', bytes.subarray(0, 40)],
    ['an ID3 tag longer than the file', Buffer.from('ID3\x03\x00\x00\x7f\x7f\x7f\x7f', 'latin1')]])
    assert.equal(LameTag.read(data), null, what);
});
