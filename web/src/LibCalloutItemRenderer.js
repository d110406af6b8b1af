// One row of the library: a play toggle, the recording's name and its date and size. Pressing the toggle
// plays the recording from the browser's library, or stops it; the row stops too when it is deselected
// or the library closes.
import { Alert } from './Alert.js';
import { Texts } from './Texts.js';
import { ToggleImageButton } from './ToggleImageButton.js';

export class LibCalloutItemRenderer extends EventTarget {
  static NORMAL = 'normal';
  static SELECTED = 'selected';

  constructor(myFile, documents, liveSound) {
    super();
    this.myFile = myFile;
    this.documents = documents;
    this.liveSound = liveSound;
    this.channel = null;
    this._isPlaying = false;
    this.currentState = LibCalloutItemRenderer.NORMAL;

    this.element = document.createElement('li');
    this.element.className = 'lib-row';
    this.togglePlayButton = new ToggleImageButton(`${Texts.PLAY} ${myFile.name}`, 'itemPlayUnselectedIcon', 'itemPlayOnIcon', 'row-play');
    const texts = document.createElement('div');
    texts.className = 'lib-row-texts';
    const name = document.createElement('span');
    name.className = 'lib-row-name';
    name.textContent = myFile.name;
    const stats = document.createElement('span');
    stats.className = 'lib-row-stats';
    stats.textContent = myFile.stats;
    texts.append(name, stats);
    this.element.append(this.togglePlayButton.element, texts);

    this.togglePlayButton.addEventListener('press', () => this.onTogglePressed());
    this.element.addEventListener('click', () => this.dispatchEvent(new Event('select')));
  }

  get isPlaying() { return this._isPlaying; }
  set isPlaying(on) {
    this._isPlaying = on;
    this.togglePlayButton.currentState = on ? ToggleImageButton.SELECTED : ToggleImageButton.UNSELECTED;
  }

  setCurrentState(state) {
    this.currentState = state;
    const selected = state === LibCalloutItemRenderer.SELECTED;
    this.element.classList.toggle('selected', selected);
    // A list item holds its play button, so it is no option of a listbox: the selected one is "current".
    if (selected) this.element.setAttribute('aria-current', 'true');
    else this.element.removeAttribute('aria-current');
    this.togglePlayButton.upImage = selected ? 'itemPlayOffIcon' : 'itemPlayUnselectedIcon';
    if (!selected && this._isPlaying) this.stop();
  }

  onTogglePressed() {
    // The toggle has switched already; the press also selects this row.
    this.dispatchEvent(new Event('select'));
    if (this.togglePlayButton.currentState === ToggleImageButton.UNSELECTED) {
      if (this._isPlaying) this.stop();
      return;
    }
    this.start();
  }

  async start() {
    this.isPlaying = true;
    let buffer;
    try {
      const bytes = await this.documents.readFile(this.myFile.file);
      if (!bytes) throw new Error(`${this.myFile.file} was not found.`);
      buffer = await this.liveSound.context.decodeAudioData(bytes.slice(0));
    } catch (error) {
      this._isPlaying = false;
      Alert.show(Texts.LOAD_ERROR_PREFIX + (error?.message ?? error));
      return;
    }
    if (!this._isPlaying) return; // stopped while it loaded
    this.liveSound.unlock();
    const channel = this.liveSound.playBuffer(buffer);
    this.channel = channel;
    channel.ended.then(() => {
      if (this.channel !== channel) return;
      this.channel = null;
      this.isPlaying = false;
    });
  }

  stop() {
    this.isPlaying = false;
    this.channel?.stop();
    this.channel = null;
  }

  removedFromScreen() {
    if (this._isPlaying) this.stop();
  }
}
