// The home screen: the action bar (title picture, information, shuffle, note names, record, library) over
// a grid of note tiles dealt at random from the layout's list, or the information screens in its "info"
// state. One pointer handler over the whole grid finds the tile under each finger, so several fingers
// play at once and a finger sliding across the grid plays each tile it enters.
import { content } from './AppContent.js';
import { HomeViewHelper } from './HomeViewHelper.js';
import { Icons } from './Icons.js';
import { InfoView } from './InfoView.js';
import { LibCallout } from './LibCallout.js';
import { MidiInput } from './MidiInput.js';
import { PopupLayer } from './PopupLayer.js';
import { SoundItemRenderer } from './SoundItemRenderer.js';
import { ToolbarButton } from './ToolbarButton.js';

const PHONE = { rows: 3, cols: 3, toolbarButtonWidth: 65 };
const TABLET = { rows: 5, cols: 6, toolbarButtonWidth: 80 };

// One key per grid cell, in the keyboard's own rows (KeyboardEvent.code, so Shift changes nothing).
const TABLET_KEYS = [
  ['F1', 'F2', 'F3', 'F4', 'F5', 'F6'],
  ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6'],
  ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY'],
  ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH'],
  ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN'],
];
const PHONE_KEYS = [
  ['KeyQ', 'KeyW', 'KeyE'],
  ['KeyA', 'KeyS', 'KeyD'],
  ['KeyZ', 'KeyX', 'KeyC'],
];
const keyLabel = (code) => code.replace(/^Key|^Digit/, '');
// A click that follows a pointer's release on the grid this soon is that pointer's own.
const POINTER_CLICK_MS = 1000;

export class TackPianoHomeView {
  static NORMAL = 'normal';
  static INFO = 'info';

  /** Copies `order` and swaps every position i with one drawn from the whole range, as the app shuffles. */
  static randomArraySort(order, random = Math.random) {
    const copy = order.slice();
    const n = copy.length;
    for (let i = 0; i < n; i++) {
      const j = Math.min(n - 1, Math.floor(random() * n));
      [copy[i], copy[j]] = [copy[j], copy[i]];
    }
    return copy;
  }

  constructor(parent, liveSound, isTablet) {
    this.liveSound = liveSound;
    this.isTablet = isTablet;
    this.currentState = TackPianoHomeView.NORMAL;
    this.showNotes = false;
    this.showChars = false;
    this.showImages = true;
    this.callout = null;
    this.infoView = null;
    this._pointerCells = new Map();
    this._lastPointerUp = -Infinity;
    this._keyCells = new Map();
    this.element = document.createElement('main');
    this.element.className = `home ${isTablet ? 'tablet' : 'phone'}`;
    parent.append(this.element);
    this.init();
  }

  init() {
    this.helper = new HomeViewHelper(this);
    const layout = this.isTablet ? TABLET : PHONE;
    this.rows = layout.rows;
    this.cols = layout.cols;
    this.toolbarButtonWidth = layout.toolbarButtonWidth;
    this.gridTotalCount = this.rows * this.cols;
    this.element.style.setProperty('--toolbarButtonWidth', `${this.toolbarButtonWidth}px`);
    this.element.style.setProperty('--rows', String(this.rows));
    this.element.style.setProperty('--cols', String(this.cols));

    const list = this.isTablet ? content.tabletList : content.phoneList;
    this.dataProvider = list.map((index) => content.catalogue[index]);
    this.rendererArray = [];
    this.chromaticArray = [];
    this.dataProvider.forEach((entry, p) => {
      const tile = new SoundItemRenderer(entry, this.liveSound);
      tile.callback = (vo, volume, eventTimeMs) => this.helper.itemCallback(vo, volume, eventTimeMs);
      this.helper.sounds.push(entry.index);
      this.chromaticArray.push(p);
      this.rendererArray.push(tile);
    });
    this.midi = new MidiInput(this);
    this.buildScreen();
    this.shuffleNotes();
    this.applyResizeRule();
    new ResizeObserver(() => this.applyResizeRule()).observe(this.element);
  }

  buildScreen() {
    const bar = document.createElement('header');
    bar.className = 'action-bar';
    this.topBackground = document.createElement('img');
    this.topBackground.className = 'top-background';
    this.topBackground.alt = 'TackPiano';
    this.topBackground.src = Icons.url('topBackground');
    this.topBackground.addEventListener('click', () => this.setState(TackPianoHomeView.NORMAL));
    const actions = document.createElement('nav');
    actions.className = 'action-area';
    actions.setAttribute('aria-label', 'Toolbar');

    this.infoButton = new ToolbarButton('Information', 'infoIcon');
    this.infoButton.element.addEventListener('click', () =>
      this.setState(this.currentState === TackPianoHomeView.INFO ? TackPianoHomeView.NORMAL : TackPianoHomeView.INFO));
    this.shuffleButton = new ToolbarButton('Shuffle', 'shuffleIcon');
    const shuffleUp = () => { this.shuffleButton.image = 'shuffleIcon'; };
    this.shuffleButton.element.addEventListener('pointerdown', () => { this.shuffleButton.image = 'shuffleIconOrange'; });
    for (const type of ['pointerup', 'pointerleave', 'pointercancel', 'blur']) this.shuffleButton.element.addEventListener(type, shuffleUp);
    this.shuffleButton.element.addEventListener('click', () => this.shuffleNotes());
    this.showNoteNamesButton = new ToolbarButton('Show note names', 'notesIcon');
    this.showNoteNamesButton.element.setAttribute('aria-pressed', 'false');
    this.showNoteNamesButton.element.addEventListener('click', () => {
      this.setShowNotes(!this.showNotes);
      this.setState(TackPianoHomeView.NORMAL);
    });
    this.recordButton = new ToolbarButton('Record', 'recordIcon');
    this.recordButton.element.addEventListener('click', () => this.helper.recordButtonClickHandler());
    this.libButton = new ToolbarButton('Recordings', 'libIcon');
    this.libButton.element.addEventListener('pointerdown', (event) => {
      if (event.button === 0) this.openLibraryCallout();
    });
    this.libButton.element.addEventListener('click', (event) => {
      if (event.detail === 0) this.openLibraryCallout();
    });
    for (const type of ['pointerup', 'pointercancel']) {
      this.libButton.element.addEventListener(type, () => { if (!this.callout) this.libButton.image = 'libIcon'; });
    }
    actions.append(this.infoButton.element, this.shuffleButton.element, this.showNoteNamesButton.element,
      this.recordButton.element, this.libButton.element);
    bar.append(this.topBackground, actions);

    this.content = document.createElement('div');
    this.content.className = 'content';
    this.grid = document.createElement('div');
    this.grid.className = 'grid';
    this.grid.setAttribute('role', 'group');
    this.grid.setAttribute('aria-label', 'Note tiles');
    this.content.append(this.grid);
    this.element.append(bar, this.content);

    this.grid.addEventListener('pointerdown', (e) => this.onPointer(e));
    this.grid.addEventListener('pointermove', (e) => this.onPointer(e));
    this.grid.addEventListener('pointerup', (e) => this.onPointerEnd(e));
    this.grid.addEventListener('pointercancel', (e) => this.onPointerEnd(e));
    this.grid.addEventListener('click', (e) => this.onClick(e));
    // The grid is an instrument: no menu, selection or drag on a long press.
    for (const type of ['contextmenu', 'selectstart', 'dragstart']) this.grid.addEventListener(type, (e) => e.preventDefault());
    // touch-action: none keeps the grid from panning and zooming; a moving finger is cancelled too for
    // browsers that scroll regardless. A touch's start stays passive, so its note is not held up.
    this.grid.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
    window.addEventListener('keydown', (e) => this.onKeyDown(e));
    window.addEventListener('keyup', (e) => this.onKeyUp(e));
  }

  /** Shows why the grid cannot play, in the grid's place. */
  showLoadError(message) {
    this.loadingStatus?.remove();
    const label = document.createElement('p');
    label.className = 'load-error';
    label.setAttribute('role', 'alert');
    label.textContent = message;
    this.content.append(label);
  }

  /** Says over the grid that `ready` of the `total` notes can play; gone once all of them can. */
  showLoading(ready, total) {
    if (!this.loadingStatus) {
      this.loadingStatus = document.createElement('p');
      this.loadingStatus.className = 'loading-status';
      this.loadingStatus.setAttribute('role', 'status');
      this.content.append(this.loadingStatus);
    }
    this.loadingStatus.textContent = `Loading the notes: ${ready} of ${total}`;
    this.loadingStatus.hidden = ready >= total;
  }

  /** Note `index` of the catalogue is decoded: its tile plays from now on. */
  noteLoaded(index) {
    this.rendererArray.find((tile) => tile.soundVo.index === index)?.setReady();
  }

  get isNormalState() {
    return this.currentState === TackPianoHomeView.NORMAL;
  }

  setState(state) {
    this.currentState = state;
    const normal = this.isNormalState;
    this.element.dataset.state = state;
    for (const button of [this.shuffleButton, this.showNoteNamesButton, this.recordButton, this.libButton]) button.enabled = normal;
    this.infoButton.image = normal ? 'infoIcon' : 'infoIconOrange';
    this.infoButton.label = normal ? 'Information' : 'Close information';
    if (!normal && !this.infoView) {
      this.infoView = new InfoView(this.isTablet);
      this.infoView.element.addEventListener('closeInfo', () => this.setState(TackPianoHomeView.NORMAL));
      this.content.append(this.infoView.element);
    }
    if (!normal) this.releaseAll();
  }

  setShowNotes(show) {
    this.showNotes = show;
    this.element.classList.toggle('show-notes', show);
    this.showNoteNamesButton.image = show ? 'notesIconOrange' : 'notesIcon';
    this.showNoteNamesButton.element.setAttribute('aria-pressed', String(show));
  }

  setRecordButtonImage(name) {
    this.recordButton.image = name;
    this.recordButton.label = name === 'stopIcon' ? 'Stop recording' : 'Record';
  }

  shuffleNotes() {
    const copy = TackPianoHomeView.randomArraySort(this.chromaticArray);
    this.releaseAll();
    this.gridTiles = [];
    const keys = this.isTablet ? TABLET_KEYS : PHONE_KEYS;
    this.grid.replaceChildren();
    for (let k = 0; k < this.gridTotalCount && k < copy.length; k++) {
      const tile = this.rendererArray[copy[k]];
      tile.keyLabel = keyLabel(keys[Math.floor(k / this.cols)][k % this.cols]);
      tile.midiLabel = this.midi.labelForCell(k);
      this.gridTiles.push(tile);
      this.grid.append(tile.element);
    }
    this.setState(TackPianoHomeView.NORMAL);
  }

  /** MIDI plays the grid from now on: each tile shows the MIDI note of its cell beside its key. */
  showMidiLabels() {
    this.gridTiles.forEach((tile, cell) => { tile.midiLabel = this.midi.labelForCell(cell); });
  }

  applyResizeRule() {
    const { width, height } = this.element.getBoundingClientRect();
    if (width <= 0 || height <= 0) return;
    if (width > height) this.topBackground.src = Icons.url('topBackground');
    else if (!this.isTablet) this.topBackground.src = Icons.url('topBackgroundNoTitle');
  }

  /** The cell under the point (client coordinates) and the point's height within it, or null. */
  cellAt(clientX, clientY) {
    const box = this.grid.getBoundingClientRect();
    const x = clientX - box.left;
    const y = clientY - box.top;
    if (x < 0 || y < 0 || x >= box.width || y >= box.height) return null;
    const cellWidth = box.width / this.cols;
    const cellHeight = box.height / this.rows;
    const col = Math.min(this.cols - 1, Math.floor(x / cellWidth));
    const row = Math.min(this.rows - 1, Math.floor(y / cellHeight));
    const cell = row * this.cols + col;
    if (cell >= this.gridTiles.length) return null;
    return { cell, y: y - row * cellHeight, height: cellHeight };
  }

  onPointer(event) {
    if (!this.isNormalState || PopupLayer.instance().hasModal) return;
    if (event.type === 'pointerdown') {
      this.liveSound.unlock();
      // A mouse presses only with its button down; a finger or pen whenever it touches.
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      this.grid.setPointerCapture?.(event.pointerId);
    } else if (!this._pointerCells.has(event.pointerId)) {
      return;
    }
    event.preventDefault();
    const hit = this.cellAt(event.clientX, event.clientY);
    const cell = hit ? hit.cell : -1;
    const before = this._pointerCells.has(event.pointerId) ? this._pointerCells.get(event.pointerId) : undefined;
    if (before === cell) return;
    if (before !== undefined && before >= 0) this.gridTiles[before].release();
    this._pointerCells.set(event.pointerId, cell);
    if (hit) this.gridTiles[cell].press(hit.y, hit.height, event.timeStamp);
  }

  // A click the grid's own pointers made has played already, at its press; any other click (a screen
  // reader's activation) plays the tile it names at the keys' volume.
  onClick(event) {
    const tile = this.gridTiles.find((t) => t.element === event.target.closest?.('.tile'));
    if (!tile || event.timeStamp - this._lastPointerUp < POINTER_CLICK_MS) return;
    if (!this.isNormalState || PopupLayer.instance().hasModal) return;
    this.liveSound.unlock();
    tile.press(0, 1, event.timeStamp);
  }

  onPointerEnd(event) {
    this._lastPointerUp = event.timeStamp;
    const cell = this._pointerCells.get(event.pointerId);
    this._pointerCells.delete(event.pointerId);
    if (cell !== undefined && cell >= 0) this.gridTiles[cell]?.release();
  }

  releaseAll() {
    for (const cell of this._pointerCells.values()) if (cell >= 0) this.gridTiles[cell]?.release();
    this._pointerCells.clear();
    for (const cell of this._keyCells.values()) this.gridTiles[cell]?.release();
    this._keyCells.clear();
  }

  cellForKey(code) {
    const keys = this.isTablet ? TABLET_KEYS : PHONE_KEYS;
    for (let row = 0; row < this.rows; row++) {
      const col = keys[row].indexOf(code);
      if (col >= 0) return row * this.cols + col;
    }
    return -1;
  }

  onKeyDown(event) {
    if (!this.isNormalState || PopupLayer.instance().entries.length > 0) return;
    if (event.metaKey || event.target.closest?.('input, textarea')) return;
    const cell = this.cellForKey(event.code);
    if (cell < 0 || cell >= this.gridTiles.length) return;
    event.preventDefault();
    this.liveSound.unlock();
    if (this._keyCells.has(event.code)) return; // auto-repeat
    this._keyCells.set(event.code, cell);
    // A point inside the zone: the top, or with Shift the middle, with Control (or Alt) the bottom.
    const share = event.ctrlKey || event.altKey ? 0.8 : event.shiftKey ? 0.5 : 0.1;
    this.gridTiles[cell].press(share, 1, event.timeStamp);
  }

  onKeyUp(event) {
    const cell = this._keyCells.get(event.code);
    if (cell === undefined) return;
    this._keyCells.delete(event.code);
    this.gridTiles[cell]?.release();
  }

  openLibraryCallout() {
    if (!this.isNormalState || this.callout) return;
    this.libButton.image = 'libIconOrange';
    this.callout = new LibCallout(this.helper.documents, this.liveSound, this.libButton.element,
      () => this.helper.load().then(() => this.helper.controller));
    this.callout.addEventListener('save_and_share', (event) => this.onSaveFromCallout(event));
    this.callout.addEventListener('CLOSE_LIB', () => this.onCalloutClose());
    PopupLayer.instance().addPopup(this.callout, true, 'callout');
    this.callout.place();
  }

  onCalloutClose() {
    if (!this.callout) return;
    PopupLayer.instance().removePopup(this.callout);
    this.callout = null;
    this.libButton.image = 'libIcon';
  }

  onSaveFromCallout(event) {
    this.helper.shareFile(event.fileName, event.fileFormat);
  }
}
