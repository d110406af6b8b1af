// The library: the recordings saved in this browser, each with its name, date and size, to play, share or
// delete. Opened under the library button; "CLOSE_LIB" asks its owner to close it, "save_and_share" to
// share the selected recording.
import { Alert } from './Alert.js';
import { FileWithDescription } from './FileWithDescription.js';
import { ImageButton } from './ImageButton.js';
import { LibCalloutItemRenderer } from './LibCalloutItemRenderer.js';
import { SaveEvent } from './SaveEvent.js';
import { Texts } from './Texts.js';

const CALLOUT_WIDTH = 500;

export class LibCallout extends EventTarget {
  static CLOSE_LIB = 'CLOSE_LIB';

  constructor(documents, liveSound, anchor) {
    super();
    this.documents = documents;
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
    this.fileList.setAttribute('role', 'listbox');
    this.fileList.setAttribute('aria-label', 'Saved recordings');
    this.emptyLabel = document.createElement('p');
    this.emptyLabel.className = 'empty-list';
    this.emptyLabel.textContent = Texts.LIBRARY_EMPTY;
    this.element.append(this.arrow, header, this.fileList, this.emptyLabel);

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
    let files = [];
    try {
      files = await this.documents.list();
    } catch (error) {
      Alert.show(Texts.ERROR_PREFIX + (error?.message ?? error));
    }
    for (const file of files) {
      if (!file.fileName.toLowerCase().endsWith('.mp3')) continue;
      const row = new LibCalloutItemRenderer(new FileWithDescription(file), this.documents, this.liveSound);
      row.addEventListener('select', () => this.selectRow(this.rows.indexOf(row)));
      this.rows.push(row);
      this.fileList.append(row.element);
    }
    this.emptyLabel.hidden = this.rows.length > 0;
    this.updateButtons();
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
    this.shareButton.element.setAttribute('aria-disabled', String(!selected));
    this.deleteButton.element.setAttribute('aria-disabled', String(!selected));
  }

  get selectedFile() {
    return this.rows[this.selectedIndex]?.myFile ?? null;
  }

  onShareClicked() {
    const file = this.selectedFile;
    if (!file) return;
    this.dispatchEvent(new SaveEvent(SaveEvent.SAVE_AND_SHARE, file.name, file.file.slice(-3)));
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
