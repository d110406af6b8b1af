// Plays a RIFF/WAVE file of 16-bit samples as the app's WAV player does: decoded whole, at once, into one
// sound, mixed at half amplitude.
export const CHANNEL_GAIN = 0.5;

export class WavFilePlayer {
  /** Decodes `bytes` (an ArrayBuffer or Uint8Array holding 16-bit PCM WAVE) into an AudioBuffer. */
  static decode(bytes, context) {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
    const text = (at) => String.fromCharCode(data[at], data[at + 1], data[at + 2], data[at + 3]);
    if (data.byteLength < 12 || text(0) !== 'RIFF' || text(8) !== 'WAVE') throw new Error('not a WAVE file');
    let format = null;
    for (let at = 12; at + 8 <= data.byteLength;) {
      const id = text(at);
      const size = view.getUint32(at + 4, true);
      const body = at + 8;
      if (id === 'fmt ' && size >= 16) {
        format = { tag: view.getUint16(body, true), channels: view.getUint16(body + 2, true),
          rate: view.getUint32(body + 4, true), bits: view.getUint16(body + 14, true) };
      } else if (id === 'data') {
        if (!format || format.tag !== 1 || format.bits !== 16 || format.channels < 1) {
          throw new Error('the WAVE file is not 16-bit PCM');
        }
        const frames = Math.floor(Math.min(size, data.byteLength - body) / (2 * format.channels));
        const buffer = context.createBuffer(format.channels, Math.max(1, frames), format.rate);
        const channels = Array.from({ length: format.channels }, (_, c) => buffer.getChannelData(c));
        for (let f = 0, p = body; f < frames; f++) {
          for (let c = 0; c < format.channels; c++, p += 2) channels[c][f] = view.getInt16(p, true) / 32768;
        }
        return buffer;
      }
      at = body + size + (size & 1);
    }
    throw new Error('the WAVE file has no data');
  }
}
