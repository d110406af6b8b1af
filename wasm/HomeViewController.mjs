// The home screen's controller in WebAssembly: the app's own HomeViewHelper (the recorder and the four
// flows of the save dialog and the library), compiled into the engine's module, over a page that draws
// what it is asked to and does the device's work. The page decides nothing: every rule, word, path and
// stage is the controller's.
//
// The page is an object with these methods (all but locationOf and openSharePage answer nothing; a
// request's outcome goes back through the controller's answer of the same work):
//   presenter  recorderChanged(isRecording, noteCount), openSaveDialog(), closeSaveDialog(),
//              playPreview(wav), previewUnavailable(), showProgress(popup, action, modal, cancellable),
//              updateProgress(popup, action, percent), removeProgress(popup), showAlert(message, link),
//              openSharePage(url) -> bool
//   services   check(work, url), cancelCheck(work), convert(work, wav), cancelConversion(work),
//              locationOf(fileName) -> string, find(work, fileName), write(work, fileName, bytes),
//              send(work, url, fields, fileField, location, uploadFileName), cancelUpload(work), nowMs()
// Bytes handed to the page are its own copies (Uint8Array). A service method that throws, or returns a
// promise that rejects, is answered to the controller as that service's failure; a presenter method that
// throws is reported on the console and the flow goes on.
import { NoteRenderer, copySoundIn } from './NoteRenderer.mjs';

/** A failure's text for the user: an error's message, or what was thrown. */
function describe(error) {
  return (error && typeof error.message === 'string' && error.message) || String(error);
}

export class HomeViewController {
  /** With the page's timer, the render runs block after block, yielding to the page after this much work. */
  static SLICE_MS = NoteRenderer.SLICE_MS;

  #module;
  #binding;
  #page;
  #stepped;
  #timer = { running: false, handle: 0 };

  /**
   * Loads the compiled module (options as NoteRenderer.load: `simd`, `locate`, `wasmBinary`) and makes the
   * controller over `page` for the sharing server at `serverUrl`. `steppedTimer`: the render goes on only
   * through renderTick() and renderAll() (tests); otherwise the page's own timer runs it.
   */
  static async load({ page, serverUrl, steppedTimer = false, simd = NoteRenderer.simdSupported(), wasmBinary, locate,
    ...options } = {}) {
    const files = NoteRenderer.moduleFiles(simd);
    const loader = locate ? locate(files.loader) : new URL(files.loader, import.meta.url).href;
    const { default: createTackPianoEngine } = await import(loader);
    if (locate && !options.locateFile)
      options.locateFile = (name) => locate(name);
    if (typeof wasmBinary === 'function')
      wasmBinary = await wasmBinary(files.wasm);
    const module = await createTackPianoEngine(wasmBinary ? { ...options, wasmBinary } : options);
    return new HomeViewController(module, page, serverUrl, { steppedTimer });
  }

  /** `module` is a loaded engine module; most callers use HomeViewController.load(). */
  constructor(module, page, serverUrl, { steppedTimer = false } = {}) {
    if (!page || typeof page !== 'object')
      throw new TypeError('the controller needs a page object');
    if (typeof serverUrl !== 'string' || serverUrl === '')
      throw new TypeError('the controller needs the sharing server\'s address');
    this.#module = module;
    this.#page = page;
    this.#stepped = steppedTimer;
    this.#binding = new module.HomeViewHelperBinding(this.#adapter(), serverUrl);
    /** The words of the recording flows, the upload's protocol: the controller's own. */
    this.texts = Object.freeze(module.appTexts());
    this.protocol = Object.freeze(module.uploadProtocol());
  }

  /** Why `name` + "." + `extension` cannot be a saved recording, or '' when it can: the app's rules. */
  checkFileName(name, extension) {
    return this.#module.checkFileName(String(name), String(extension));
  }

  /** A library row's size text, digits grouped with `groupSeparator` ('' for none): the app's rule. */
  sizeText(bytes, groupSeparator) {
    return this.#module.sizeText(Number(bytes), String(groupSeparator));
  }

  /** "MM/DD/YYYY" of a date in local time (`month` 1 to 12), or '' when it is not one. */
  dateText(year, month, day) {
    return this.#module.dateText(year | 0, month | 0, day | 0);
  }

  /** The name the library lists for `fileName`: without its last four characters (".mp3"). */
  listedName(fileName) {
    return this.#module.listedName(String(fileName));
  }

  /** The stored name in a sharing server's answer, or null when the answer is not a success. */
  storedNameFrom(answer) {
    return this.#module.storedNameFrom(String(answer));
  }

  /**
   * The decoded sound under catalogue `index` (an AudioBuffer at 44100 Hz, or one or two Float32Arrays),
   * as NoteRenderer.addSound. All sounds come before the first render.
   */
  addSound(index, sound) {
    copySoundIn(this.#module, index, sound, (left, right, frames) => this.#check(this.#binding.addSound(index, left, right, frames)));
  }

  // ---- What the user does ------------------------------------------------------------------------------

  /** The record button. */
  record() { this.#check(this.#binding.record()); }
  /** A tile played `sampleIndex` at `volume`; `eventTimeMs` is its input event's time stamp (-1: none). */
  note(sampleIndex, volume, eventTimeMs = -1) {
    this.#check(this.#binding.note(Number(sampleIndex), Number(volume), Number.isFinite(eventTimeMs) ? eventTimeMs : -1));
  }
  /** The dialog's play button while it has no sound. */
  play() { this.#check(this.#binding.play()); }
  /** The dialog's save (`share` false) or save and share button, with the typed name. */
  save(name, format, share) { this.#check(this.#binding.save(String(name), String(format), Boolean(share))); }
  /** The dialog's close button. */
  close() { this.#check(this.#binding.close()); }
  /** The library's share button, with the listed file's own name and extension. */
  shareFile(name, format) { this.#check(this.#binding.shareFile(String(name), String(format))); }
  /** The cancel button of progress popup `popup`. */
  cancelProgress(popup) { this.#check(this.#binding.cancelProgress(Number(popup))); }

  // ---- The services' answers, each for the work its request named --------------------------------------

  checkAnswered(work, reachable, reason = '') { this.#binding.checkAnswered(work, Boolean(reachable), String(reason)); }
  conversionProgress(work, percent) { this.#binding.conversionProgress(work, Number(percent)); }
  conversionCompleted(work, mp3) { this.#binding.conversionCompleted(work, mp3 instanceof ArrayBuffer ? new Uint8Array(mp3) : mp3); }
  conversionFailed(work, text) { this.#binding.conversionFailed(work, String(text)); }
  fileWritten(work, problem = '') { this.#binding.fileWritten(work, String(problem)); }
  fileFound(work, exists) { this.#binding.fileFound(work, Boolean(exists)); }
  uploadOpened(work) { this.#binding.uploadOpened(work); }
  uploadProgress(work, sent, total) { this.#binding.uploadProgress(work, Number(sent), Number(total)); }
  uploadCompleted(work) { this.#binding.uploadCompleted(work); }
  uploadAnswered(work, answer) { this.#binding.uploadAnswered(work, String(answer)); }
  uploadFailed(work, status, text = '') { this.#binding.uploadFailed(work, Math.trunc(Number(status)) || 0, String(text)); }

  // ---- The render timer --------------------------------------------------------------------------------

  /** One tick of the render timer: true while the render goes on. A block that fails ends its job in the
   * controller, with an alert. */
  renderTick() {
    return this.#binding.renderTick();
  }

  /** Ticks until the render timer stops; the number of ticks. */
  renderAll() {
    let ticks = 0;
    while (this.renderTick())
      ticks += 1;
    return ticks;
  }

  // ---- State -------------------------------------------------------------------------------------------

  get isRecording() { return this.#binding.isRecording(); }
  get hasSaveDialog() { return this.#binding.hasSaveDialog(); }
  /** The clock reading of the recording's first note, in milliseconds; -1 while unset. */
  get firstTime() { return this.#binding.firstTime(); }
  /** A copy of the current or last recording: notes { offsetMs, sampleIndex, volume }. */
  get sequence() { return this.#binding.sequence(); }
  /** A copy of the wave file the save dialog holds, or null. */
  get wav() { return this.#binding.wav(); }
  /** The progress popup of the dialog's job; 0 when none. */
  get dialogPopup() { return this.#binding.dialogPopup(); }
  /** Where the last write or library share went. */
  get file() { return this.#binding.file(); }

  /** Frees the controller; it cannot be used afterwards. */
  dispose() {
    this.#stopTimer();
    this.#binding?.delete();
    this.#binding = null;
  }

  #check(message) {
    if (message)
      throw new Error(message);
  }

  // The object the module calls: every call reaches the page, and nothing the page throws reaches the module.
  #adapter() {
    const page = this.#page;
    const presenter = (name, fallback) => (...args) => {
      try {
        return page[name](...args);
      } catch (error) {
        console.error(`the page's ${name} failed: ${describe(error)}`);
        return fallback;
      }
    };
    // A request the page could not take, at once or later, is that service's failure.
    const request = (name, fail) => (work, ...args) => {
      const failed = (error) => {
        try {
          if (this.#binding)
            fail(work, error);
        } catch (answerError) {
          console.error(`the controller could not take the failure of ${name}: ${describe(answerError)}`);
        }
      };
      try {
        const outcome = page[name](work, ...args);
        if (outcome && typeof outcome.then === 'function')
          outcome.then(undefined, (error) => queueMicrotask(() => failed(error)));
      } catch (error) {
        queueMicrotask(() => failed(error));
      }
    };
    const cancel = (name) => (work) => {
      try {
        page[name]?.(work);
      } catch (error) {
        console.error(`the page's ${name} failed: ${describe(error)}`);
      }
    };
    return {
      recorderChanged: presenter('recorderChanged'),
      openSaveDialog: presenter('openSaveDialog'),
      closeSaveDialog: presenter('closeSaveDialog'),
      playPreview: presenter('playPreview'),
      previewUnavailable: presenter('previewUnavailable'),
      showProgress: presenter('showProgress'),
      updateProgress: presenter('updateProgress'),
      removeProgress: presenter('removeProgress'),
      showAlert: presenter('showAlert'),
      openSharePage: (url) => presenter('openSharePage', false)(url) === true,
      check: request('check', (work) => this.checkAnswered(work, false, '')),
      cancelCheck: cancel('cancelCheck'),
      convert: request('convert', (work, error) => this.conversionFailed(work, describe(error))),
      cancelConversion: cancel('cancelConversion'),
      locationOf: (fileName) => {
        try {
          const location = page.locationOf(fileName);
          return typeof location === 'string' ? location : fileName;
        } catch (error) {
          console.error(`the page's locationOf failed: ${describe(error)}`);
          return fileName;
        }
      },
      find: request('find', (work) => this.fileFound(work, false)),
      write: request('write', (work, error) => this.fileWritten(work, describe(error) || 'the file could not be written')),
      send: request('send', (work, error) => this.uploadFailed(work, 0, describe(error))),
      cancelUpload: cancel('cancelUpload'),
      nowMs: () => {
        try {
          const now = Number(page.nowMs());
          return Number.isFinite(now) ? now : 0;
        } catch {
          return 0;
        }
      },
      startRenderTimer: () => this.#startTimer(),
      stopRenderTimer: () => this.#stopTimer(),
    };
  }

  // The page's render timer: block after block for about SLICE_MS, then a yield to the page, as long as
  // the render runs. A timer per block would wait at least 4 ms each once the browser clamps nested timers.
  #startTimer() {
    this.#timer.running = true;
    if (this.#stepped || this.#timer.handle)
      return;
    const step = () => {
      this.#timer.handle = 0;
      const sliceEnd = globalThis.performance.now() + HomeViewController.SLICE_MS;
      try {
        while (this.#timer.running && this.renderTick()) {
          if (globalThis.performance.now() >= sliceEnd)
            break;
        }
      } catch (error) {
        console.error(describe(error));
        this.#timer.running = false;
      }
      if (this.#timer.running && this.#binding)
        this.#timer.handle = setTimeout(step, 0);
    };
    this.#timer.handle = setTimeout(step, 0);
  }

  #stopTimer() {
    this.#timer.running = false;
    if (this.#timer.handle) {
      clearTimeout(this.#timer.handle);
      this.#timer.handle = 0;
    }
  }
}
