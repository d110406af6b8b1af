// The length record a gapless player needs at the head of an MP3: one frame of the stream's own format that
// holds no audio, only an "Info" header (frames, bytes, seek table) and LAME's extension to it (the encoder
// delay and padding around the encoded samples, the music's length and the tag's own checksum). Without it a
// player decodes the encoder's delay as silence before the audio and its padding after it.

/**
 * Samples of silence the WebAssembly LAME puts before the audio at the page's settings (44.1 kHz stereo,
 * 192 kbit/s): a click at sample n decodes at n + 576 + 529 when nothing is cut (529: the decoder's lag).
 */
export const ENCODER_DELAY = 576;

const BITRATES_KBPS = {
  mpeg1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
  mpeg2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
};
const SAMPLE_RATES = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
const TAG_CHECKED_BYTES = 190;
const VERSION_TEXT = 'LAME3.100';

/** The layer III frame header at `at` in `data`: its format and size in bytes, or null when there is none. */
export function frameAt(data, at) {
  if (at + 4 > data.length || data[at] !== 0xff || (data[at + 1] & 0xe0) !== 0xe0) return null;
  const version = (data[at + 1] >> 3) & 3;
  const layer = (data[at + 1] >> 1) & 3;
  const bitrateIndex = data[at + 2] >> 4;
  const rateIndex = (data[at + 2] >> 2) & 3;
  if (version === 1 || layer !== 1 || bitrateIndex === 0 || bitrateIndex === 15 || rateIndex === 3) return null;
  const mpeg1 = version === 3;
  const bitrate = (mpeg1 ? BITRATES_KBPS.mpeg1 : BITRATES_KBPS.mpeg2)[bitrateIndex] * 1000;
  const sampleRate = SAMPLE_RATES[version][rateIndex];
  const samplesPerFrame = mpeg1 ? 1152 : 576;
  const padding = (data[at + 2] >> 1) & 1;
  const mono = data[at + 3] >> 6 === 3;
  return {
    mpeg1, bitrate, sampleRate, samplesPerFrame, mono,
    hasCrc: (data[at + 1] & 1) === 0,
    size: Math.floor((samplesPerFrame / 8) * bitrate / sampleRate) + padding,
    sideInfo: mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17),
  };
}

/** CRC-16 as LAME's tag uses it (polynomial 0x8005, bits reflected, starting from 0). */
export function crc16(data, start = 0, end = data.length, crc = 0) {
  for (let i = start; i < end; i++) {
    crc ^= data[i];
    for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

/**
 * `mp3` (a Uint8Array of whole layer III frames, as the encoder wrote them) with a tag frame before its
 * first frame saying that it holds `sampleCount` samples per channel after `delay` samples of encoder delay.
 * Throws when the stream is not whole frames of one format or when its length does not fit the tag.
 */
export function withGaplessTag(mp3, sampleCount, delay = ENCODER_DELAY) {
  const first = frameAt(mp3, 0);
  if (!first) throw new Error('the encoder wrote no MPEG audio frame');
  let frames = 0;
  for (let at = 0; at < mp3.length; frames++) {
    const frame = frameAt(mp3, at);
    if (!frame || frame.sampleRate !== first.sampleRate || frame.samplesPerFrame !== first.samplesPerFrame) {
      throw new Error(`the encoder wrote a broken frame at byte ${at}`);
    }
    at += frame.size;
    if (at > mp3.length) throw new Error('the encoder wrote a cut-off last frame');
  }
  const padding = frames * first.samplesPerFrame - delay - sampleCount;
  if (delay < 0 || delay > 0xfff || padding < 0 || padding > 0xfff) {
    throw new Error(`the encoded length does not fit the tag (delay ${delay}, padding ${padding})`);
  }

  // The tag's frame: the first frame's header without its padding slot, no checksum of its own.
  const size = first.size - ((mp3[2] >> 1) & 1);
  if (size < 4 + first.sideInfo + TAG_CHECKED_BYTES + 2) throw new Error('the frames are too short to hold the tag');
  const tag = new Uint8Array(size);
  tag.set(mp3.subarray(0, 4));
  tag[1] |= 1;
  tag[2] &= ~2;
  const total = size + mp3.length;
  const view = new DataView(tag.buffer);
  let at = 4 + first.sideInfo;
  const text = (s) => { for (const c of s) tag[at++] = c.charCodeAt(0); };
  text('Info');
  view.setUint32(at, 0x0f); // frames, bytes, seek table and quality follow
  view.setUint32(at + 4, frames);
  view.setUint32(at + 8, total);
  at += 12;
  for (let i = 0; i < 100; i++) tag[at + i] = Math.min(255, Math.floor((i / 100) * 256)); // constant bit rate
  at += 100;
  view.setUint32(at, 0); // quality: unknown
  at += 4;
  // LAME's extension.
  text(VERSION_TEXT);
  tag[at++] = 0x01; // revision 0, constant bit rate
  tag[at++] = 0; // lowpass: not said
  at += 4 + 2 + 2; // peak and both replay gains: not measured
  tag[at++] = 0; // encoding flags and ATH type
  tag[at++] = Math.min(255, first.bitrate / 1000);
  tag[at++] = delay >> 4;
  tag[at++] = ((delay & 0x0f) << 4) | (padding >> 8);
  tag[at++] = padding & 0xff;
  tag[at++] = 0; // noise shaping, stereo mode, unwise settings, source rate
  tag[at++] = 0; // MP3 gain
  at += 2; // surround and preset
  view.setUint32(at, total); // the music's length: the tag's frame and every frame after it
  view.setUint16(at + 4, crc16(mp3));
  at += 6;
  if (at !== TAG_CHECKED_BYTES) throw new Error('the tag frame is laid out wrongly');
  view.setUint16(at, crc16(tag, 0, TAG_CHECKED_BYTES));

  const out = new Uint8Array(total);
  out.set(tag);
  out.set(mp3, size);
  return out;
}
