// Decodes the instrument's MP3 notes in the browser (decodeAudioData) into exactly the samples the app's
// gapless decoder (libmpg123) gives: stereo at 44100 Hz, the encoder's delay and padding cut off by the
// file's LAME tag whether or not the browser's decoder honours it.
import { LameTag } from './LameTag.mjs';

const SAMPLE_RATE = 44100;

export class NoteDecoder {
  #context;

  /**
   * `context` decodes; by default an OfflineAudioContext at 44100 Hz, so nothing is resampled (a context
   * at another rate would resample every note to its own rate).
   */
  constructor(context = new OfflineAudioContext(2, 1, SAMPLE_RATE)) {
    this.#context = context;
  }

  /**
   * The note in `mp3` (an ArrayBuffer or a typed array of the file's bytes) as an AudioBuffer of two
   * channels, gapless. Rejects when the browser cannot decode the bytes.
   */
  async decode(mp3) {
    const bytes = mp3 instanceof ArrayBuffer ? new Uint8Array(mp3)
      : new Uint8Array(mp3.buffer, mp3.byteOffset, mp3.byteLength);
    const tag = LameTag.read(bytes);
    // decodeAudioData takes the buffer over (detaches it): give it a copy.
    const decoded = await this.#context.decodeAudioData(bytes.slice().buffer);
    const scale = decoded.sampleRate / (tag?.sampleRate ?? decoded.sampleRate);
    const { start, length } = tag ? tag.locate(Math.round(decoded.length / scale)) : { start: 0, length: decoded.length };
    const first = Math.round(start * scale);
    const count = Math.min(decoded.length - first, Math.round(length * scale));
    const out = new AudioBuffer({ numberOfChannels: 2, length: Math.max(count, 1), sampleRate: decoded.sampleRate });
    for (let c = 0; c < 2; c++) {
      const source = decoded.getChannelData(Math.min(c, decoded.numberOfChannels - 1));
      out.copyToChannel(source.subarray(first, first + count), c);
    }
    return out;
  }
}
