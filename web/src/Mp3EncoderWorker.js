// The MP3 encoder's worker: reads the 16-bit stereo wave file it is sent, encodes it with LAME compiled to
// WebAssembly and sends back progress in percent, then the MP3 bytes or an error text. A constant bit
// rate, so that every player knows the file's length from its first frame, and a tag frame before it
// that tells a gapless player the encoder's delay and padding to cut.
import { withGaplessTag } from './Mp3GaplessTag.js';

const BITRATE_KBPS = 192;
const CHUNK_FRAMES = 1152 * 32;

function pcmOf(wav) {
  const view = new DataView(wav);
  const text = (at) => String.fromCharCode(...new Uint8Array(wav, at, 4));
  if (wav.byteLength < 12 || text(0) !== 'RIFF' || text(8) !== 'WAVE') throw new Error('not a WAVE file');
  let format = null;
  for (let at = 12; at + 8 <= wav.byteLength;) {
    const size = view.getUint32(at + 4, true);
    if (text(at) === 'fmt ') {
      format = { tag: view.getUint16(at + 8, true), channels: view.getUint16(at + 10, true),
        rate: view.getUint32(at + 12, true), bits: view.getUint16(at + 22, true) };
    } else if (text(at) === 'data') {
      if (!format || format.tag !== 1 || format.bits !== 16 || format.channels !== 2) {
        throw new Error('the wave file is not 16-bit stereo');
      }
      const frames = Math.floor(Math.min(size, wav.byteLength - at - 8) / 4);
      const left = new Float32Array(frames);
      const right = new Float32Array(frames);
      for (let f = 0, p = at + 8; f < frames; f++, p += 4) {
        left[f] = view.getInt16(p, true) / 32768;
        right[f] = view.getInt16(p + 2, true) / 32768;
      }
      return { rate: format.rate, left, right };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('the wave file has no data');
}

self.onmessage = async ({ data }) => {
  try {
    const { createEncoder } = await import(data.module);
    const { rate, left, right } = pcmOf(data.wav);
    const encoder = await createEncoder('audio/mpeg', data.wasm);
    encoder.configure({ sampleRate: rate, channels: 2, bitrate: BITRATE_KBPS });
    const parts = [];
    let bytes = 0;
    let reported = -1;
    for (let at = 0; at < left.length; at += CHUNK_FRAMES) {
      // What encode() answers is the encoder's own memory, reused by the next call: keep a copy.
      const part = encoder.encode([left.subarray(at, at + CHUNK_FRAMES), right.subarray(at, at + CHUNK_FRAMES)]).slice();
      if (part.length) { parts.push(part); bytes += part.length; }
      const pct = Math.floor((100 * Math.min(left.length, at + CHUNK_FRAMES)) / left.length);
      if (pct !== reported && pct < 100) { reported = pct; self.postMessage({ progress: pct }); }
    }
    const last = encoder.finalize().slice();
    if (last.length) { parts.push(last); bytes += last.length; }
    const mp3 = new Uint8Array(bytes);
    let at = 0;
    for (const part of parts) { mp3.set(part, at); at += part.length; }
    const tagged = withGaplessTag(mp3, left.length);
    self.postMessage({ mp3: tagged.buffer }, [tagged.buffer]);
  } catch (error) {
    self.postMessage({ error: String(error?.message ?? error) });
  }
};
