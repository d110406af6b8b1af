// Reads the length record an MP3 encoder leaves in the file's first frame (the Xing or Info header and
// LAME's extension to it): how many frames follow, and how many samples of encoder delay at the start and
// of padding at the end surround the audio that was encoded. A gapless decoder cuts them off.

/** Samples by which an MP3 decoder's output lags its input (the synthesis filter bank's delay). */
export const DECODER_DELAY = 529;

const SAMPLE_RATES = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };

export class LameTag {
  /**
   * The record of the MP3 in `bytes` (an ArrayBuffer or a typed array), or null when its first frame holds
   * none (then nothing is known of its delay and padding).
   */
  static read(bytes) {
    const data = bytes instanceof ArrayBuffer ? new Uint8Array(bytes)
      : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const start = firstFrame(data);
    if (start < 0 || start + 4 > data.length)
      return null;
    const version = (data[start + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const rateIndex = (data[start + 2] >> 2) & 3;
    const mono = (data[start + 3] >> 6) === 3;
    const hasCrc = (data[start + 1] & 1) === 0;
    if (version === 1 || rateIndex === 3)
      return null;
    const sideInfo = version === 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    let at = start + 4 + (hasCrc ? 2 : 0) + sideInfo;
    const id = ascii(data, at, 4);
    if (id !== 'Xing' && id !== 'Info')
      return null;
    if (at + 8 > data.length)
      return null;
    const flags = u32(data, at + 4);
    at += 8;
    let frames = null;
    if (flags & 1) { frames = u32(data, at); at += 4; }
    if (flags & 2) at += 4; // byte count
    if (flags & 4) at += 100; // seek table
    if (flags & 8) at += 4; // quality
    if (at > data.length)
      return null; // the header is cut short
    const tag = new LameTag();
    tag.frames = frames;
    tag.samplesPerFrame = version === 3 ? 1152 : 576;
    tag.sampleRate = SAMPLE_RATES[version][rateIndex];
    tag.encoder = '';
    tag.delay = 0;
    tag.padding = 0;
    // LAME's extension: 9 characters naming the encoder, then 12 bytes, then delay and padding, 12 bits each.
    if (at + 24 <= data.length && /^(LAME|Lavc|Lavf|GOGO)/.test(ascii(data, at, 4))) {
      tag.encoder = ascii(data, at, 9).replace(/\0+$/, '');
      tag.delay = (data[at + 21] << 4) | (data[at + 22] >> 4);
      tag.padding = ((data[at + 22] & 0x0f) << 8) | data[at + 23];
    }
    return tag;
  }

  /** Frames in the audio that follows the header's frame, or null when the header does not say. */
  frames = null;
  samplesPerFrame = 1152;
  sampleRate = 44100;
  /** The encoder's name and version ("LAME3.100"), or '' when the header has no LAME extension. */
  encoder = '';
  /** Samples of silence the encoder put before the audio, and after it to fill the last frame. */
  delay = 0;
  padding = 0;

  /** The length of the encoded audio in samples per channel, or null when the frame count is unknown. */
  get sampleCount() {
    return this.frames === null ? null : Math.max(0, this.frames * this.samplesPerFrame - this.delay - this.padding);
  }

  /**
   * Where the encoded audio lies in a decoder's output of `decodedLength` samples per channel: { start,
   * length }. A decoder that already cut delay and padding gives the audio's own length; one that cut
   * nothing gives every frame's samples (with the header's frame as silence, or without it), and the audio
   * then starts after the delay and the decoder's own lag. Anything else is taken as cut at the start only.
   */
  locate(decodedLength) {
    const count = this.sampleCount;
    if (count === null || decodedLength <= count)
      return { start: 0, length: Math.min(decodedLength, count ?? decodedLength) };
    const full = this.frames * this.samplesPerFrame;
    const lag = this.delay + DECODER_DELAY;
    const start = decodedLength >= full ? decodedLength - full + lag : Math.max(0, lag - (full - decodedLength));
    return { start, length: Math.min(count, decodedLength - start) };
  }
}

// The offset of the first MPEG audio frame, past an ID3v2 tag if there is one; -1 when there is none.
function firstFrame(data) {
  let at = 0;
  while (at + 10 <= data.length && ascii(data, at, 3) === 'ID3') {
    const size = (data[at + 6] << 21) | (data[at + 7] << 14) | (data[at + 8] << 7) | data[at + 9];
    at += 10 + size + ((data[at + 5] & 0x10) ? 10 : 0);
  }
  for (const end = Math.min(data.length - 1, at + 4096); at < end; at++)
    if (data[at] === 0xff && (data[at + 1] & 0xe0) === 0xe0 && ((data[at + 1] >> 1) & 3) === 1)
      return at;
  return -1;
}

function ascii(data, at, n) {
  return at + n > data.length ? '' : String.fromCharCode(...data.subarray(at, at + n));
}

function u32(data, at) {
  return ((data[at] << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3]) >>> 0;
}
