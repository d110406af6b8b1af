// The library: the recordings saved in this browser, each with its name, date and size, to play, share or
// delete, to download, and where the browser can hand files to other apps (Web Share), to send. It says
// when the browser has not promised to keep its storage. Opened under the library button; "CLOSE_LIB"
// asks its owner to close it, "save_and_share" to share the selected recording through the sharing server.
import { AppTexts } from './AppContent.js';
import { Alert } from './Alert.js';
import { Download } from './Download.js';
import { FileWithDescription } from './FileWithDescription.js';
import { ImageButton } from './ImageButton.js';
import { LibCalloutItemRenderer } from './LibCalloutItemRenderer.js';
import { SaveEvent } from './SaveEvent.js';
import { Texts } from './Texts.js';

const CALLOUT_WIDTH = 500;
const STORAGE_NOT_KEPT = 'This browser has not promised to keep these recordings and may clear them when its storage runs short. Download the ones you want to keep.';
const CANNOT_SEND = 'This browser cannot hand a recording to other apps. Download it instead.';

function textButton(label, className) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = `text-button ${className}`;
  button.textContent = label;
  return button;
}

export class LibCallout extends EventTarget {
  static CLOSE_LIB = 'CLOSE_LIB';

  /** `controller()` resolves with the app's controller, which writes the rows' texts. */
  constructor(documents, liveSound, anchor, controller) {
    super();
    this.documents = documents;
    this.controller = controller;
    this.liveSound = liveSound;
    this.anchor = anchor;
    this.rows = [];
    this.selectedIndex = -1;

    this.element = document.createElement('section');
    this.element.className = 'popup lib-callout';
    this.element.setAttribute('role', 'dialog');
    this.element.setAttribute('aria-label', Texts.LIBRARY_TITLE);
    this.element.style.width = `min(${CALLOUT_WIDTH}px, calc(100vw - 16px))`;
    this.arrow = document.createElement('div');
    this.arrow.className = 'callout-arrow';
    const header = document.createElement('header');
    header.setAttribute('role', 'none');
    const title = document.createElement('h2');
    title.textContent = Texts.LIBRARY_TITLE;
    this.shareButton = new ImageButton('Share', 'shareOffIcon', 'shareOnIcon', 'share-button');
    this.deleteButton = new ImageButton('Delete', 'deleteOffIcon', 'deleteOnIcon', 'delete-button');
    this.closeButton = new ImageButton(Texts.CLOSE, 'closeIconOff', 'closeIconOn', 'close-button');
    const toolGroup = document.createElement('div');
    toolGroup.className = 'tool-group';
    toolGroup.append(this.shareButton.element, this.deleteButton.element, this.closeButton.element);
    header.append(title, toolGroup);
    this.fileList = document.createElement('ul');
    this.fileList.className = 'file-list';
    this.fileList.setAttribute('aria-label', 'Saved recordings');
    this.emptyLabel = document.createElement('p');
    this.emptyLabel.className = 'empty-list';
    this.emptyLabel.textContent = Texts.LIBRARY_EMPTY;
    this.storageNote = document.createElement('p');
    this.storageNote.className = 'storage-note';
    this.storageNote.textContent = STORAGE_NOT_KEPT;
    this.storageNote.hidden = true;
    this.downloadButton = textButton('Download', 'download-button');
    this.sendButton = textButton('Send to an app', 'send-button');
    this.sendButton.hidden = !LibCallout.canSendFiles();
    const footer = document.createElement('footer');
    footer.className = 'lib-footer';
    footer.append(this.downloadButton, this.sendButton);
    this.element.append(this.arrow, header, this.fileList, this.emptyLabel, this.storageNote, footer);
    this.downloadButton.addEventListener('click', () => this.onDownloadClicked());
    this.sendButton.addEventListener('click', () => this.onSendClicked());

    this.closeButton.addEventListener('press', () => this.dispatchEvent(new Event(LibCallout.CLOSE_LIB, { bubbles: true })));
    this.shareButton.addEventListener('click', () => this.onShareClicked());
    this.deleteButton.addEventListener('click', () => this.onDeleteClicked());
    this.ready = this.refreshListing();
  }

  async refreshListing() {
    this.stopAll();
    this.rows = [];
    this.selectedIndex = -1;
    this.fileList.replaceChildren();
    // A failure while listing or while making the rows is an alert; the list then never claims to be empty.
    let failed = false;
    try {
      const files = await this.documents.list();
      // The rows' texts are the controller's: it is loaded once for the whole page.
      const texts = files.length > 0 ? await this.controller() : null;
      for (const file of files) {
        if (!file.fileName.toLowerCase().endsWith('.mp3')) continue;
        const row = new LibCalloutItemRenderer(new FileWithDescription(file, texts), this.documents, this.liveSound);
        row.addEventListener('select', () => this.selectRow(this.rows.indexOf(row)));
        this.rows.push(row);
        this.fileList.append(row.element);
      }
    } catch (error) {
      failed = true;
      Alert.show(AppTexts.ERROR_PREFIX + (error?.message ?? error));
    }
    this.emptyLabel.hidden = failed || this.rows.length > 0;
    this.updateButtons();
    this.storageNote.hidden = this.rows.length === 0 || (await this.documents.storageKept()) !== false;
  }

  selectRow(index) {
    if (index === this.selectedIndex) return;
    this.selectedIndex = index;
    this.rows.forEach((row, i) =>
      row.setCurrentState(i === index ? LibCalloutItemRenderer.SELECTED : LibCalloutItemRenderer.NORMAL));
    this.updateButtons();
  }

  updateButtons() {
    const selected = this.selectedIndex >= 0;
    for (const button of [this.shareButton.element, this.deleteButton.element, this.downloadButton, this.sendButton]) {
      button.setAttribute('aria-disabled', String(!selected));
    }
    // Handing a file to another app must happen within the touch that asks: its bytes are read beforehand.
    const file = this.selectedFile;
    this.sending = file && !this.sendButton.hidden ? this.fileToSend(file) : null;
  }

  /** Whether this browser can hand a recording to the phone's apps (the Web Share API for files). */
  static canSendFiles() {
    try {
      return Boolean(navigator.canShare?.({ files: [new File([new Uint8Array(1)], 'probe.mp3', { type: 'audio/mpeg' })] }));
    } catch {
      return false;
    }
  }

  /** The saved recording `file` as a File to hand on, read once; null when it is gone. */
  fileToSend(file) {
    const reading = { file: null, done: false };
    reading.ready = this.documents.readFile(file.file).then(
      (bytes) => { reading.file = bytes ? new File([bytes], file.file, { type: 'audio/mpeg' }) : null; },
      () => { reading.file = null; }).finally(() => { reading.done = true; });
    return reading;
  }

  async onDownloadClicked() {
    const file = this.selectedFile;
    if (!file) return;
    let bytes;
    try {
      bytes = await this.documents.readFile(file.file);
    } catch (error) {
      Alert.show(Texts.LOAD_ERROR_PREFIX + (error?.message ?? error));
      return;
    }
    if (!bytes) {
      Alert.show(AppTexts.NOT_FOUND_PREFIX + file.file + AppTexts.NOT_FOUND_SUFFIX);
      return;
    }
    Download.offer(bytes, file.file);
  }

  async onSendClicked() {
    const file = this.selectedFile;
    const sending = this.sending;
    if (!file || !sending) return;
    if (!sending.done) await sending.ready;
    if (!sending.file) {
      Alert.show(AppTexts.NOT_FOUND_PREFIX + file.file + AppTexts.NOT_FOUND_SUFFIX);
      return;
    }
    if (!navigator.canShare?.({ files: [sending.file] })) {
      Alert.show(CANNOT_SEND);
      return;
    }
    try {
      await navigator.share({ files: [sending.file], title: file.name });
    } catch (error) {
      // Closing the phone's share sheet is no failure.
      if (error?.name !== 'AbortError') Alert.show(AppTexts.ERROR_PREFIX + (error?.message ?? error));
    }
  }

  get selectedFile() {
    return this.rows[this.selectedIndex]?.myFile ?? null;
  }

  onShareClicked() {
    const file = this.selectedFile;
    if (!file) return;
    // The listed file under its own name and extension ("Upper" and "MP3" for Upper.MP3).
    this.dispatchEvent(new SaveEvent(SaveEvent.SAVE_AND_SHARE, file.name, file.file.slice(file.file.lastIndexOf('.') + 1)));
  }

  async onDeleteClicked() {
    const file = this.selectedFile;
    if (!file) return;
    this.rows[this.selectedIndex].stop();
    try {
      await this.documents.remove(file.file);
    } catch (error) {
      Alert.show(error?.message ?? String(error));
      return;
    }
    await this.refreshListing();
  }

  stopAll() {
    for (const row of this.rows) row.removedFromScreen();
  }

  removedFromScreen() {
    this.stopAll();
  }

  onEscape() {
    this.dispatchEvent(new Event(LibCallout.CLOSE_LIB));
  }

  /** Lines the callout's end edge up with the library button's and opens it below the button. */
  place() {
    const button = this.anchor.getBoundingClientRect();
    const width = this.element.getBoundingClientRect().width;
    const right = Math.min(window.innerWidth - 8, button.right);
    const left = Math.max(8, right - width);
    this.element.style.left = `${left}px`;
    this.element.style.top = `${button.bottom}px`;
    this.arrow.style.left = `${Math.max(8, button.left + button.width / 2 - left - 22)}px`;
  }
}
