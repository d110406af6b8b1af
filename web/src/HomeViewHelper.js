// The home screen's controller. As the recorder it turns the record button into a start and stop toggle and
// keeps every note the tiles report (time since the first note, catalogue index, volume). As the
// recording controller it runs the save dialog: renders the recording with the engine for listening,
// converts it to MP3, saves it into the browser's library (and offers it as a download), and shares it:
// a check that the server answers, the upload, then the recording's share page.
import { Alert } from './Alert.js';
import { DocumentsDirectory } from './DocumentsDirectory.js';
import { FileUpload } from './FileUpload.js';
import { Mp3Encoder } from './Mp3Encoder.js';
import { PopupLayer } from './PopupLayer.js';
import { ProgressDisplayPopup } from './ProgressDisplayPopup.js';
import { ReachabilityCheck } from './ReachabilityCheck.js';
import { SaveRecordingPopup } from './SaveRecordingPopup.js';
import { TackPianoRenderer } from './TackPianoRenderer.js';
import { ServerPaths, Texts } from './Texts.js';

export class HomeViewHelper {
  constructor(view) {
    this.view = view;
    this.isRecording = false;
    this.firstTime = -1;
    this.sequence = null;
    /** The catalogue indices of the layout's notes: the sounds the renderer is made from. */
    this.sounds = [];
    this.documents = new DocumentsDirectory();
    this.renderer = null;
    this.wav = null;
    this.popup = null;
    this.saveView = null;
    this.fileName = '';
    this.fileFormat = 'mp3';
    this.renderForPreview = true;
    this.doSharing = false;
    this.saving = false;
    this.checking = null;
    this.uploads = [];
    /** Where share pages open; replaced by tests that watch it. */
    this.openWindow = (url) => window.open(url, '_blank');
  }

  // ---- Recorder ------------------------------------------------------------------------------------

  recordButtonClickHandler() {
    this.doSharing = false;
    this.renderForPreview = true;
    this.view.setRecordButtonImage('recordIcon');
    if (this.isRecording) {
      this.isRecording = false;
      // The next save renders this recording afresh.
      this.wav = null;
      if (this.sequence.length > 0) this.openSaveDialog();
      return;
    }
    this.sequence = [];
    this.firstTime = -1;
    this.isRecording = true;
    this.view.setRecordButtonImage('stopIcon');
  }

  itemCallback(soundVo, volume) {
    if (!this.isRecording) return;
    const now = Math.floor(performance.now());
    if (this.firstTime === -1) this.firstTime = now;
    this.sequence.push({ offsetMs: now - this.firstTime, sampleIndex: soundVo.index, volume });
  }

  // ---- Recording controller ------------------------------------------------------------------------

  showProgress(action, modal) {
    this.removeProgress();
    this.popup = new ProgressDisplayPopup();
    this.popup.action = action;
    PopupLayer.instance().addPopup(this.popup, modal);
    return this.popup;
  }

  removeProgress() {
    if (!this.popup) return;
    PopupLayer.instance().removePopup(this.popup);
    this.popup = null;
  }

  openSaveDialog() {
    this.removeSaveDialog();
    const dialog = new SaveRecordingPopup(this.view.liveSound, this.view.isTablet);
    dialog.addEventListener('renderRequest', () => {
      this.renderForPreview = true;
      this.render();
    });
    dialog.addEventListener('closeSaveRecordingView', () => this.onCloseSaveRecordingView());
    dialog.addEventListener('save_file', (event) => this.onSaveRecording(event));
    dialog.addEventListener('save_and_share', (event) => this.onSaveAndShareRecording(event));
    this.saveView = dialog;
    PopupLayer.instance().addPopup(dialog, true);
  }

  removeSaveDialog() {
    if (!this.saveView) return;
    PopupLayer.instance().removePopup(this.saveView);
    this.saveView = null;
  }

  closeSaveDialog() {
    this.removeSaveDialog();
    if (this.doSharing && this.file) this.startUpload();
  }

  onCloseSaveRecordingView() {
    if (this.saving) {
      // The save asked for goes on: the file is written (and shared, if asked) when it is ready.
      this.removeSaveDialog();
      return;
    }
    this.wav = null;
    this.closeSaveDialog();
  }

  async render() {
    if (!this.sequence || this.sequence.length === 0) return;
    const forPreview = this.renderForPreview;
    this.showProgress(Texts.RENDERING, true);
    const popup = this.popup;
    try {
      if (!this.renderer) this.renderer = new TackPianoRenderer(this.sounds, this.view.liveSound);
      const wav = await this.renderer.renderToWav(this.sequence, (done, total) => {
        if (done !== total) popup.pct = ProgressDisplayPopup.percentOf(done, total);
      });
      if (this.popup === popup) this.removeProgress();
      this.onRenderComplete(wav, forPreview);
    } catch (error) {
      if (this.popup === popup) this.removeProgress();
      this.saving = false;
      this.doSharing = false;
      this.saveView?.previewStopped();
      Alert.show(Texts.ERROR_PREFIX + (error?.message ?? error));
    }
  }

  onRenderComplete(wav, forPreview) {
    this.wav = wav;
    if (forPreview) {
      if (this.saveView) {
        this.saveView.byteArray = wav;
        this.saveView.previewSound();
      }
      return;
    }
    if (this.fileFormat === 'wav') this.saveFile(wav);
    else this.encodeToMP3(wav);
  }

  checkName(name, format) {
    const problem = DocumentsDirectory.checkFileName(name, format);
    if (!problem) return true;
    Alert.show(problem);
    return false;
  }

  onSaveRecording(event) {
    if (this.saving) {
      Alert.show(Texts.STILL_SAVING);
      return;
    }
    if (!this.checkName(event.fileName, event.fileFormat)) {
      this.doSharing = false;
      return;
    }
    this.checking = null; // a plain save while a save-and-share waits for its check: the newer request wins
    this.fileFormat = event.fileFormat;
    this.fileName = event.fileName;
    this.saving = true;
    this.pendingWrite = { name: this.fileName, format: this.fileFormat, share: this.doSharing, dialog: this.saveView };
    if (!this.wav) {
      this.renderForPreview = false;
      this.render();
      return;
    }
    if (this.fileFormat === 'mp3') this.encodeToMP3(this.wav);
    else this.saveFile(this.wav);
  }

  async encodeToMP3(wav) {
    const write = this.pendingWrite;
    const popup = this.showProgress(Texts.CONVERTING, false);
    try {
      const mp3 = await new Mp3Encoder(wav).encode((done, total) => {
        if (done !== total) popup.setProgress(done, total);
      });
      if (this.popup === popup) this.removeProgress();
      await this.writeFile(mp3, write);
    } catch (error) {
      // Nothing is written; the dialog stays open with the rendered recording, so the user can try again.
      if (this.popup === popup) this.removeProgress();
      this.saving = false;
      if (write.dialog === this.saveView) this.doSharing = false;
      Alert.show(Texts.ERROR_PREFIX + (error?.message ?? error));
    }
  }

  saveFile(bytes) {
    return this.writeFile(bytes, this.pendingWrite);
  }

  async writeFile(bytes, write) {
    const problem = await this.documents.writeFile(write.name, write.format, bytes);
    this.saving = false;
    const dialogStillOpen = write.dialog && write.dialog === this.saveView;
    if (problem) {
      // The recording is kept and the dialog stays open, so nothing is lost and the user can retry.
      if (dialogStillOpen) this.doSharing = false;
      Alert.show(Texts.ERROR_PREFIX + problem);
      return;
    }
    this.file = { name: write.name, format: write.format };
    this.fileName = write.name;
    this.fileFormat = write.format;
    this.offerDownload(bytes, `${write.name}.${write.format}`);
    if (dialogStillOpen) {
      this.wav = null;
      this.closeSaveDialog();
    } else if (write.share) {
      this.startUpload();
    }
  }

  /** Hands the saved file to the browser's downloads, the device's own documents. */
  offerDownload(bytes, fileName) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }

  /** Checks that the sharing server answers with status 200, then runs `onReachable`. */
  startCheck(onReachable) {
    const check = new ReachabilityCheck(new URL('/', location.href), [200]);
    this.checking = check;
    check.start().then((reachable) => {
      if (this.checking !== check) return; // replaced by a newer request
      this.checking = null;
      if (!reachable) {
        Alert.show(Texts.NO_CONNECTION);
        return;
      }
      onReachable();
    });
  }

  onSaveAndShareRecording(event) {
    if (this.saving) {
      Alert.show(Texts.STILL_SAVING);
      return;
    }
    if (!this.checkName(event.fileName, event.fileFormat)) return;
    const dialog = this.saveView;
    this.startCheck(() => {
      if (!this.saveView || this.saveView !== dialog) return;
      this.doSharing = true;
      this.onSaveRecording(event);
    });
  }

  /** Shares a recording of the library, `name` + "." + `format`, whatever its name. */
  async shareFile(name, format) {
    if (this.uploads.some((u) => !u.hasEnded)) {
      Alert.show(Texts.STILL_SHARING);
      return;
    }
    const fileName = `${name}.${format}`;
    if (!(await this.documents.exists(fileName))) {
      Alert.show(`Error: ${fileName} was not found.`);
      return;
    }
    this.startCheck(() => {
      this.file = { name, format };
      this.fileName = name;
      this.startUpload();
    });
  }

  async startUpload() {
    const { name, format } = this.file;
    const bytes = await this.documents.readFile(`${name}.${format}`);
    if (!bytes) {
      Alert.show(`Error: ${name}.${format} was not found.`);
      return;
    }
    this.uploads = this.uploads.filter((u) => !u.hasEnded);
    const upload = new FileUpload(new URL(ServerPaths.UPLOAD, location.href));
    upload.addEventListener('fileUploaded', (event) => this.onFileUploaded(event));
    this.uploads.push(upload);
    upload.init(new ProgressDisplayPopup(), bytes, `${name}.${format}`, name);
  }

  sharePageUrl(storedName) {
    const url = new URL(ServerPaths.SHARE, location.href);
    url.search = `audio=${encodeURIComponent(storedName)}`;
    return url.href;
  }

  onFileUploaded(event) {
    const url = this.sharePageUrl(event.fileName);
    if (!this.openWindow(url)) {
      // The browser refused a window that no touch opened (the upload ended long after it): offer the link.
      Alert.show('Your recording is shared. Open its page:', url);
    }
  }
}
