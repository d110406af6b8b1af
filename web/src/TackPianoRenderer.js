// Renders a recorded performance to a 16-bit stereo wave file with the app's engine compiled to
// WebAssembly, from the same decoded notes the live sound plays. The engine is loaded at the first render.
import { assets } from './AppContent.js';
export class TackPianoRenderer {
  /** `sounds`: the catalogue indices of the layout's notes; `liveSound` holds them decoded. */
  constructor(sounds, liveSound) {
    this.sounds = sounds;
    this.liveSound = liveSound;
    this.renderer = null;
  }

  async load() {
    if (!this.renderer) {
      const { NoteRenderer } = await import('./engine/NoteRenderer.mjs');
      // The compiled modules lie under content-hashed names.
      const renderer = await NoteRenderer.load({ locate: (name) => new URL(assets.engine[name], import.meta.url).href });
      for (const index of this.sounds) renderer.addSound(index, this.liveSound.channelsOf(index));
      this.renderer = renderer;
    }
    return this.renderer;
  }

  /**
   * Resolves with the wave bytes (a Uint8Array) of `sequence` (the recorder's notes); `onProgress(done,
   * total)` follows the frames rendered. One block at a time, yielding to the page between blocks.
   */
  async renderToWav(sequence, onProgress) {
    const renderer = await this.load();
    return renderer.render(sequence, { onProgress, periodMs: 0 });
  }
}
