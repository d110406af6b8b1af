// Sends one saved recording to the sharing server as the app does (a multipart form with the text field
// "title" and the file part "Filedata") and reports the name the server stored it under in a
// "fileUploaded" event. Shows its progress popup while the file goes out; failures end in an alert.
import { Alert } from './Alert.js';
import { PopupLayer } from './PopupLayer.js';
import { ServerPaths, Texts } from './Texts.js';

export class FileUploadedEvent extends Event {
  static FILEUPLOADED = 'fileUploaded';

  constructor(fileName) {
    super(FileUploadedEvent.FILEUPLOADED, { bubbles: true });
    this.fileName = fileName;
  }
}

export class FileUpload extends EventTarget {
  /** The stored name in a server's answer, or null when the answer is not a success ("OK" first). */
  static storedNameFrom(answer) {
    if (answer.length < 2 || !answer.startsWith('OK')) return null;
    return answer.slice(2).trim();
  }

  constructor(uploadUrl) {
    super();
    this.uploadUrl = uploadUrl;
    this.hasEnded = false;
    this.request = null;
  }

  /** Opens `progressDisplay` and sends `bytes` as the file `fileName`, titled `title`. Called once. */
  init(progressDisplay, bytes, fileName, title) {
    if (this.request) return;
    this.progressDisplay = progressDisplay;
    PopupLayer.instance().addPopup(progressDisplay, false);
    const form = new FormData();
    form.append('title', title);
    form.append(ServerPaths.FILE_FIELD, new Blob([bytes], { type: 'application/octet-stream' }), fileName);
    const request = new XMLHttpRequest();
    this.request = request;
    request.open('POST', this.uploadUrl);
    request.upload.addEventListener('loadstart', () => { this.progressDisplay.action = Texts.UPLOADING; });
    request.upload.addEventListener('progress', (event) => {
      this.progressDisplay.action = Texts.UPLOADING;
      this.progressDisplay.setProgress(event.loaded, event.total);
    });
    request.addEventListener('load', () => {
      if (request.status < 200 || request.status >= 300) {
        this.onIoError();
        return;
      }
      this.onCompleted();
      if (request.responseText !== '') this.onAnswer(request.responseText);
    });
    for (const type of ['error', 'timeout']) request.addEventListener(type, () => this.onIoError());
    request.send(form);
  }

  onCompleted() {
    this.hasEnded = true;
    this.progressDisplay.action = Texts.UPLOAD_COMPLETE;
    this.progressDisplay.setProgress(0, 100);
    PopupLayer.instance().removePopup(this.progressDisplay);
  }

  onAnswer(text) {
    const stored = FileUpload.storedNameFrom(text);
    if (stored === null) {
      Alert.show(Texts.UPLOAD_ERROR);
      return;
    }
    this.dispatchEvent(new FileUploadedEvent(stored));
  }

  onIoError() {
    Alert.show(Texts.CONNECTIVITY);
    this.cancelUpload();
  }

  cancelUpload() {
    this.hasEnded = true;
    try { this.request?.abort(); } catch { /* already over */ }
    this.progressDisplay.action = Texts.UPLOAD_CANCELLED;
    PopupLayer.instance().removePopup(this.progressDisplay);
  }
}
