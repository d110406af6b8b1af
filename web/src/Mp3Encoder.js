// Converts a whole 16-bit stereo wave file to MP3 in a worker, reporting progress in percent.
import { assets } from './AppContent.js';

export class Mp3Encoder {
  constructor(wav) {
    this.wav = wav;
    this.worker = null;
  }

  /** Stops the conversion: its worker ends, and encode() settles no more. */
  cancel() {
    this.worker?.terminate();
    this.worker = null;
  }

  /** Resolves with the MP3 bytes (a Uint8Array); rejects with the encoder's error. */
  encode(onProgress = () => {}) {
    return new Promise((resolve, reject) => {
      const worker = new Worker(new URL('./Mp3EncoderWorker.js', import.meta.url), { type: 'module' });
      this.worker = worker;
      worker.onmessage = ({ data }) => {
        if (data.progress !== undefined) {
          onProgress(data.progress, 100);
          return;
        }
        worker.terminate();
        this.worker = null;
        if (data.error) reject(new Error(data.error));
        else resolve(new Uint8Array(data.mp3));
      };
      worker.onerror = (event) => {
        worker.terminate();
        this.worker = null;
        reject(new Error(event.message || 'the MP3 encoder stopped'));
      };
      const wav = this.wav instanceof Uint8Array ? this.wav.slice() : new Uint8Array(this.wav.slice(0));
      const address = (file) => new URL(file, import.meta.url).href;
      worker.postMessage({ wav: wav.buffer, module: address(assets.mp3Encoder.module), wasm: address(assets.mp3Encoder.wasm) },
        [wav.buffer]);
    });
  }
}
