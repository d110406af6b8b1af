// The offline note renderer in WebAssembly: the app's own engine and TackGraph, given the decoded notes as
// float arrays, renders a performance into the bytes of a 16-bit stereo 44100 Hz wave file, one block of
// 8192 frames per tick, with progress in frames after every block.

const SAMPLE_RATE = 44100;

// The smallest module that uses a 128-bit SIMD instruction (i8x16.splat of a constant): it validates
// exactly where WebAssembly's SIMD is there.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0,
  65, 0, 253, 15, 11]);

/** A render that a later start() replaced; it never completes. */
/**
 * Copies `sound` (an AudioBuffer at SAMPLE_RATE, or one or two Float32Arrays) into the heap of `module` and
 * hands `add(left, right, frames)` the addresses of its two channels; the copy is freed after. Throws on a
 * sound or an index the renderer cannot take.
 */
export function copySoundIn(module, index, sound, add) {
  let channels = sound;
  if (typeof sound?.getChannelData === 'function') {
    if (sound.sampleRate !== SAMPLE_RATE)
      throw new RangeError(`sound ${index} is at ${sound.sampleRate} Hz; the renderer takes ${SAMPLE_RATE} Hz`);
    channels = [sound.getChannelData(0), sound.getChannelData(sound.numberOfChannels > 1 ? 1 : 0)];
  }
  if (!Array.isArray(channels) || channels.length < 1 || channels.length > 2 ||
      !channels.every((c) => c instanceof Float32Array))
    throw new TypeError(`sound ${index} must be an AudioBuffer or one or two Float32Arrays`);
  const [left, right = left] = channels;
  if (left.length !== right.length)
    throw new RangeError(`sound ${index}: its channels differ in length (${left.length} and ${right.length})`);
  if (!Number.isInteger(index) || index < 0 || index > 0x7fffffff)
    throw new RangeError(`a sound index must be a whole number of 0 or more, not ${index}`);
  const bytes = left.length * 4;
  const address = module._malloc(Math.max(2 * bytes, 8));
  try {
    module.HEAPF32.set(left, address / 4);
    module.HEAPF32.set(right, (address + bytes) / 4);
    add(address, address + bytes, left.length);
  } finally {
    module._free(address);
  }
}

export class RenderAbandonedError extends Error {
  constructor() {
    super('the render was abandoned for a later one');
    this.name = 'RenderAbandonedError';
  }
}

export class NoteRenderer {
  static SAMPLE_RATE = SAMPLE_RATE;
  static BLOCK_FRAMES = 8192;
  static PERIOD_MS = 17;
  /** With a period of 0, render() yields to the page after about this much work. */
  static SLICE_MS = 8;

  #module;
  #binding;
  #pending = null; // the render() waiting for the running render, if any

  /** Whether this browser runs WebAssembly's 128-bit SIMD, which the faster of the two modules needs. */
  static simdSupported() {
    return WebAssembly.validate(SIMD_PROBE);
  }

  /** The file names of the compiled module: its loader and its .wasm, with SIMD or without. */
  static moduleFiles(simd = NoteRenderer.simdSupported()) {
    const name = simd ? 'tackpiano-engine-simd' : 'tackpiano-engine';
    return { loader: `${name}.mjs`, wasm: `${name}.wasm` };
  }

  /**
   * Loads the compiled module (the SIMD one where it runs, unless `simd` says) and makes a renderer. In a
   * browser nothing more is needed: the loader and its .wasm are fetched from beside this file. `locate(name)`
   * gives the address of a module file named by moduleFiles() where it lies elsewhere or under another name
   * (a content hash). Under Node pass `wasmBinary`: the bytes of the .wasm that moduleFiles(simd) names, or a
   * function that gives them for that file name. Other options go to the module's factory.
   */
  static async load({ simd = NoteRenderer.simdSupported(), wasmBinary, locate, ...options } = {}) {
    const files = NoteRenderer.moduleFiles(simd);
    const loader = locate ? locate(files.loader) : new URL(files.loader, import.meta.url).href;
    const { default: createTackPianoEngine } = await import(loader);
    if (locate && !options.locateFile)
      options.locateFile = (name) => locate(name);
    if (typeof wasmBinary === 'function')
      wasmBinary = await wasmBinary(files.wasm);
    return new NoteRenderer(await createTackPianoEngine(wasmBinary ? { ...options, wasmBinary } : options));
  }

  /** `module` is a loaded module (the factory's result); most callers use NoteRenderer.load(). */
  constructor(module) {
    this.#module = module;
    this.#binding = new module.NoteRendererBinding();
  }

  /**
   * The decoded sound under catalogue `index`: an AudioBuffer at 44100 Hz, or an array of one (mono) or
   * two Float32Arrays of the same length (left, right). All sounds come before the first render.
   */
  addSound(index, sound) {
    copySoundIn(this.#module, index, sound, (left, right, frames) => this.#check(this.#binding.addSound(index, left, right, frames)));
  }

  /**
   * Starts rendering `performance`, a list of notes { offsetMs, sampleIndex, volume } in the order they
   * were played (at least one; offsets never decrease), and returns at once; tick() renders it. A render
   * still running is abandoned. Throws, changing nothing, for notes the renderer cannot take.
   */
  start(performance) {
    if (!Array.isArray(performance))
      throw new TypeError('a performance is a list of notes');
    const m = this.#module;
    const address = m._malloc(Math.max(performance.length * 24, 8));
    try {
      const values = m.HEAPF64.subarray(address / 8, address / 8 + performance.length * 3);
      performance.forEach((note, i) => {
        values[3 * i] = toNumber(note?.offsetMs);
        values[3 * i + 1] = toNumber(note?.sampleIndex);
        values[3 * i + 2] = toNumber(note?.volume);
      });
      this.#check(this.#binding.start(address, performance.length));
    } finally {
      m._free(address);
    }
    this.#abandonPending();
  }

  /** Renders the next block (or finishes the render); false when no render is running. */
  tick() {
    const result = this.#binding.tick();
    if (result < 0)
      throw new Error(`the render failed: ${this.#binding.error()}`);
    return result === 1;
  }

  /** Frames rendered so far, and the frame count at which the render ends (the last note plus 3 s). */
  get done() { return this.#binding.done(); }
  get total() { return this.#binding.total(); }
  get rendering() { return this.#binding.rendering(); }

  /** A copy of the finished wave file of the last completed render, or null (none yet, or rendering). */
  waveFile() {
    const size = this.#binding.waveSize();
    if (size === 0)
      return null;
    const address = this.#binding.waveAddress();
    return this.#module.HEAPU8.slice(address, address + size);
  }

  /** Renders `performance` to the end at once and gives the wave file's bytes. */
  renderNow(performance, onProgress) {
    this.start(performance);
    while (this.tick())
      onProgress?.(this.done, this.total);
    return this.waveFile();
  }

  /**
   * Renders `performance` one block per tick of a `periodMs` timer (17 ms, as the app does; 0 renders
   * as fast as the page allows, yielding to it every SLICE_MS), calling onProgress(done, total) after each
   * block. Resolves to the wave file's bytes; rejects with RenderAbandonedError when a later start()
   * or render() replaces it.
   */
  render(performance, { onProgress, periodMs = NoteRenderer.PERIOD_MS } = {}) {
    this.start(performance);
    return new Promise((resolve, reject) => {
      const pending = { reject, timer: 0 };
      this.#pending = pending;
      const step = () => {
        if (this.#pending !== pending)
          return;
        try {
          // With a period of 0, blocks are rendered in slices of about SLICE_MS: a timer per block would
          // wait at least 4 ms each once the browser clamps nested timers.
          const sliceEnd = periodMs > 0 ? 0 : globalThis.performance.now() + NoteRenderer.SLICE_MS;
          while (this.tick()) {
            onProgress?.(this.done, this.total);
            if (this.#pending !== pending)
              return; // the listener started another render
            if (!this.rendering)
              break;
            if (globalThis.performance.now() >= sliceEnd) {
              pending.timer = setTimeout(step, periodMs);
              return;
            }
          }
          this.#pending = null;
          const wave = this.waveFile();
          if (wave)
            resolve(wave);
          else
            reject(new Error('the render ended without a wave file'));
        } catch (error) {
          this.#pending = null;
          reject(error);
        }
      };
      pending.timer = setTimeout(step, periodMs);
    });
  }

  /** Frees the renderer's memory in the module; the renderer cannot be used afterwards. */
  dispose() {
    if (!this.#binding)
      return;
    this.#abandonPending();
    this.#binding.delete();
    this.#binding = null;
  }

  #abandonPending() {
    const pending = this.#pending;
    this.#pending = null;
    if (pending) {
      clearTimeout(pending.timer);
      pending.reject(new RenderAbandonedError());
    }
  }

  #check(message) {
    if (message)
      throw new RangeError(message);
  }
}

function toNumber(value) {
  return typeof value === 'number' ? value : NaN;
}
