// The home screen's controller, as the page runs it: the app's own HomeViewHelper compiled into the engine's
// module (engine/HomeViewController.mjs), wired to the page's views (the record button, the save dialog,
// the progress popups and alerts, share pages in a new window) and its adapters (the MP3 encoder's
// worker, the library in IndexedDB, the upload, the connection check). It decides nothing: what is
// recorded, which stage follows, what a popup or an alert says and where a file goes are the controller's.
// The module is loaded at the first use; what the user does before it is ready is handed over in order.
import { assets } from './AppContent.js';
import { Alert } from './Alert.js';
import { DocumentsDirectory } from './DocumentsDirectory.js';
import { Download } from './Download.js';
import { FileUpload } from './FileUpload.js';
import { ImageButton } from './ImageButton.js';
import { Mp3Encoder } from './Mp3Encoder.js';
import { PopupLayer } from './PopupLayer.js';
import { ProgressDisplayPopup } from './ProgressDisplayPopup.js';
import { ReachabilityCheck } from './ReachabilityCheck.js';
import { SaveRecordingPopup } from './SaveRecordingPopup.js';
import { Texts } from './Texts.js';

const describe = (error) => error?.message || String(error);

export class HomeViewHelper {
  constructor(view) {
    this.view = view;
    /** The catalogue indices of the layout's notes: the sounds the renderer is made from. */
    this.sounds = [];
    this.documents = new DocumentsDirectory();
    this.saveView = null;
    this.controller = null;
    /** Where share pages open; replaced by tests that watch it. */
    this.openWindow = (url) => window.open(url, '_blank');
    this._popups = new Map();
    this._work = new Map();
    this._soundsGiven = new Set();
    this._waiting = [];
    this._loading = null;
  }

  /** Loads the controller once; resolves when it runs. */
  load() {
    this._loading ??= (async () => {
      const { HomeViewController } = await import('./engine/HomeViewController.mjs');
      this.controller = await HomeViewController.load({
        page: this,
        serverUrl: location.origin,
        // The compiled modules lie under content-hashed names.
        locate: (name) => new URL(assets.engine[name], import.meta.url).href,
      });
    })();
    return this._loading;
  }

  // ---- What the user does, handed to the controller ----------------------------------------------------

  recordButtonClickHandler() { this._input((c) => c.record()); }

  /** A tile played `soundVo` at `volume`; `eventTimeMs` is the time stamp of the input event that played it. */
  itemCallback(soundVo, volume, eventTimeMs) { this._input((c) => c.note(soundVo.index, volume, eventTimeMs ?? -1)); }

  /** The library's share button, with the listed file's own name and extension. */
  shareFile(name, format) { this._input((c) => c.shareFile(name, format)); }

  _input(deliver) {
    this._waiting.push(deliver);
    if (this.controller && this._waiting.length === 1) {
      this._deliver();
      return;
    }
    this.load().then(() => this._deliver(), (error) => {
      this._waiting = [];
      this._loading = null;
      Alert.show(`The recorder could not start: ${describe(error)}`);
    });
  }

  _deliver() {
    while (this._waiting.length > 0) {
      const deliver = this._waiting[0];
      try {
        this._giveSounds();
        deliver(this.controller);
      } catch (error) {
        Alert.show(describe(error));
      } finally {
        this._waiting.shift();
      }
    }
  }

  // The decoded notes, for the renderer the controller makes at its first render (a note not decoded yet
  // cannot have been played, so it cannot be in a recording).
  _giveSounds() {
    for (const index of this.sounds) {
      if (this._soundsGiven.has(index)) continue;
      let channels;
      try {
        channels = this.view.liveSound.channelsOf(index);
      } catch {
        continue;
      }
      try {
        this.controller.addSound(index, channels);
      } catch {
        return; // the renderer has its sounds already
      }
      this._soundsGiven.add(index);
    }
  }

  // ---- State, for the page's tests ----------------------------------------------------------------------

  get isRecording() { return this.controller?.isRecording ?? false; }
  /** A copy of the current or last recording (null before the controller runs). */
  get sequence() { return this.controller?.sequence ?? null; }
  /** The clock reading of the recording's first note, or -1. */
  get firstTime() { return this.controller?.firstTime ?? -1; }
  /** A copy of the wave bytes the save dialog holds, or null. */
  get wav() { return this.controller?.wav ?? null; }

  // ---- The screen ----------------------------------------------------------------------------------------

  recorderChanged(isRecording) {
    this.view.setRecordButtonImage(isRecording ? 'stopIcon' : 'recordIcon');
  }

  openSaveDialog() {
    const dialog = new SaveRecordingPopup(this.view.liveSound, this.view.isTablet);
    dialog.addEventListener(SaveRecordingPopup.RENDER_REQUEST, () => this._input((c) => c.play()));
    dialog.addEventListener(SaveRecordingPopup.CLOSE_SAVE_RECORDING_VIEW, () => this._input((c) => c.close()));
    dialog.addEventListener('save_file', (event) => this._input((c) => c.save(event.fileName, event.fileFormat, false)));
    dialog.addEventListener('save_and_share', (event) => this._input((c) => c.save(event.fileName, event.fileFormat, true)));
    this.saveView = dialog;
    PopupLayer.instance().addPopup(dialog, true);
  }

  closeSaveDialog() {
    if (!this.saveView) return;
    PopupLayer.instance().removePopup(this.saveView);
    this.saveView = null;
  }

  playPreview(wav) {
    if (!this.saveView) return;
    this.saveView.byteArray = wav;
    this.saveView.previewSound();
  }

  previewUnavailable() { this.saveView?.previewStopped(); }

  showProgress(popup, action, modal, cancellable) {
    const display = new ProgressDisplayPopup();
    display.action = action;
    if (cancellable) {
      // As the app's: a close picture in the title bar that, like Escape, cancels the work.
      const cancel = new ImageButton(Texts.CANCEL, 'closeIconOff', 'closeIconOn', 'close-button progress-cancel');
      display.onEscape = () => this._input((c) => c.cancelProgress(popup));
      cancel.addEventListener('click', display.onEscape);
      (display.element.querySelector('header') ?? display.element).append(cancel.element);
    }
    this._popups.set(popup, display);
    PopupLayer.instance().addPopup(display, modal);
  }

  updateProgress(popup, action, percent) {
    const display = this._popups.get(popup);
    if (!display) return;
    display.action = action;
    display.pct = percent;
  }

  removeProgress(popup) {
    const display = this._popups.get(popup);
    if (!display) return;
    this._popups.delete(popup);
    PopupLayer.instance().removePopup(display);
  }

  showAlert(message, link) { Alert.show(message, link || null); }

  openSharePage(url) { return Boolean(this.openWindow(url)); }

  // ---- The device's services -----------------------------------------------------------------------------

  nowMs() { return performance.now(); }

  check(work, url) {
    const check = new ReachabilityCheck(url, [this.controller.protocol.REACHABLE_STATUS]);
    this._work.set(work, check);
    return check.start().then(({ reachable, reason }) => {
      this._work.delete(work);
      this.controller.checkAnswered(work, reachable, reason);
    });
  }

  cancelCheck(work) { this._cancel(work); }

  convert(work, wav) {
    const encoder = new Mp3Encoder(wav);
    this._work.set(work, encoder);
    return encoder.encode((done, total) => this.controller.conversionProgress(work, (done / total) * 100)).then(
      (mp3) => {
        this._work.delete(work);
        this.controller.conversionCompleted(work, mp3);
      },
      (error) => {
        this._work.delete(work);
        this.controller.conversionFailed(work, describe(error));
      });
  }

  cancelConversion(work) { this._cancel(work); }

  /** The library is a database: a file lies under its own name. */
  locationOf(fileName) { return fileName; }

  find(work, fileName) {
    return this.documents.exists(fileName).then((exists) => this.controller.fileFound(work, exists));
  }

  async write(work, fileName, bytes) {
    const problem = await this.documents.write(fileName, bytes);
    if (!problem) {
      // The browser's downloads are the device's own documents: the saved file is offered there too.
      try {
        Download.offer(bytes, fileName, /\.wav$/i.test(fileName) ? 'audio/wav' : 'audio/mpeg');
      } catch {
        // The library has the file; the download is only a second copy.
      }
    }
    this.controller.fileWritten(work, problem);
  }

  async send(work, url, fields, fileField, location, uploadFileName) {
    const upload = new FileUpload(url);
    this._work.set(work, upload);
    const bytes = await this.documents.readFile(location);
    if (upload.cancelled) return;
    if (!bytes) {
      this._work.delete(work);
      const { NOT_FOUND_PREFIX, NOT_FOUND_SUFFIX } = this.controller.texts;
      this.controller.uploadFailed(work, 0, `${NOT_FOUND_PREFIX}${uploadFileName}${NOT_FOUND_SUFFIX}`);
      return;
    }
    const c = this.controller;
    upload.send(fields, fileField, bytes, uploadFileName, {
      opened: () => c.uploadOpened(work),
      progress: (sent, total) => c.uploadProgress(work, sent, total),
      completed: () => c.uploadCompleted(work),
      answered: (answer) => { this._work.delete(work); c.uploadAnswered(work, answer); },
      failed: (status, text) => { this._work.delete(work); c.uploadFailed(work, status, text); },
    });
  }

  cancelUpload(work) { this._cancel(work); }

  _cancel(work) {
    const running = this._work.get(work);
    this._work.delete(work);
    running?.cancel();
  }
}
