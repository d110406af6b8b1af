// One tile of the grid: a note of the catalogue that plays at one of three volumes chosen by how high on
// the tile the touch lands, glows as strongly while held, and reports every note it plays to its
// callback. It returns to "up" when the touch ends or leaves it, or when a note it started has ended.
// Until its note is decoded it shows that the note is coming and takes no input. It is a button in the
// Tab order: a click that no pointer on the grid made (a screen reader's double tap), or Enter or Space
// while it has the focus, plays it at the keys' volume, the top zone's.
import { VolumeZones } from './AppContent.js';
import { Icons } from './Icons.js';

export class SoundItemRenderer {
  static UP = 'up';
  static PRESSED = 'pressed';

  /** Volume and glow for input at `y` on a tile `h` high (0 at its top edge). */
  static zoneAt(y, h) {
    // Where the input lands, as a share of the tile's height from its top: the app's zones.
    return VolumeZones.find((zone) => y < zone.below * h) ?? VolumeZones.at(-1);
  }

  constructor(soundVo, liveSound) {
    this.soundVo = soundVo;
    this.liveSound = liveSound;
    this.callback = () => {};
    this.currentState = SoundItemRenderer.UP;
    this.velocityAlpha = 0;
    /** "loaded" once the tile's note is decoded and it takes input, as the app's tile says. */
    this.debugInfo = '';
    this.sc = null;

    this.element = document.createElement('div');
    this.element.className = 'tile loading';
    this.element.dataset.note = soundVo.name;
    this.element.tabIndex = 0;
    this.element.setAttribute('role', 'button');
    this.element.setAttribute('aria-label', soundVo.name);
    this.element.setAttribute('aria-disabled', 'true');
    const base = document.createElement('div');
    base.className = 'tile-base';
    this.highlight = document.createElement('div');
    this.highlight.className = 'tile-highlight';
    this.element.append(base, this.highlight);
    if (soundVo.picture) {
      const picture = document.createElement('img');
      picture.className = 'tile-picture';
      picture.alt = '';
      picture.draggable = false;
      picture.src = Icons.picture(soundVo.picture);
      this.element.append(picture);
      this.element.classList.add('has-picture');
    }
    this.label = document.createElement('span');
    this.label.className = 'tile-label';
    this.label.textContent = soundVo.name;
    this.keyHint = document.createElement('span');
    this.keyHint.className = 'tile-key';
    this.keyHint.setAttribute('aria-hidden', 'true');
    this.element.append(this.label, this.keyHint);

    this.element.addEventListener('keydown', (event) => {
      if (!SoundItemRenderer.isActivationKey(event) || event.target !== this.element) return;
      event.preventDefault();
      if (event.repeat) return;
      this.liveSound.unlock();
      this.press(0, 1, event.timeStamp);
    });
    this.element.addEventListener('keyup', (event) => {
      if (!SoundItemRenderer.isActivationKey(event) || event.target !== this.element) return;
      event.preventDefault();
      this.release();
    });
  }

  static isActivationKey(event) {
    return event.key === 'Enter' || event.key === ' ';
  }

  // The key is drawn, not written into the tile's text (its name stays the note's; the key is in its
  // description).
  set keyLabel(text) {
    this.keyHint.dataset.key = text;
    this.describe();
  }

  /** The MIDI note that plays the tile's cell ("C2"), drawn beside its key; "" for none. */
  set midiLabel(text) {
    if (text) this.keyHint.dataset.midi = text;
    else delete this.keyHint.dataset.midi;
    this.describe();
  }

  describe() {
    const { key, midi } = this.keyHint.dataset;
    this.element.setAttribute('aria-description', `Note tile. Higher on the tile plays louder.${
      key ? ` Key ${key} plays it.` : ''}${midi ? ` MIDI note ${midi} plays it.` : ''}`);
  }

  get isReady() { return this.debugInfo === 'loaded'; }

  /** The tile's note is decoded: it shows its note as ready and takes input from now on. */
  setReady() {
    this.debugInfo = 'loaded';
    this.element.classList.remove('loading');
    this.element.removeAttribute('aria-disabled');
  }

  /**
   * Presses the tile with the input at `y` of its height `h`; a tile already held, or one whose note is
   * not decoded yet, ignores it (nothing plays, nothing is recorded).
   */
  press(y, h, eventTime) {
    if (this.currentState === SoundItemRenderer.PRESSED || !this.isReady) return;
    this.setState(SoundItemRenderer.PRESSED);
    const zone = SoundItemRenderer.zoneAt(y, h);
    this.velocityAlpha = zone.velocityAlpha;
    this.highlight.style.opacity = String(zone.velocityAlpha);
    this.element.classList.toggle('soft', zone.velocityAlpha < 0.9);
    let playback;
    try {
      playback = this.liveSound.play(this.soundVo.index, zone.volume, eventTime);
    } catch (error) {
      this.release();
      throw error;
    }
    this.sc = playback;
    this.callback(this.soundVo, zone.volume, eventTime);
    playback.ended.then(() => { if (this.sc === playback) this.release(); });
  }

  release() {
    this.setState(SoundItemRenderer.UP);
  }

  setState(state) {
    this.currentState = state;
    this.element.classList.toggle('pressed', state === SoundItemRenderer.PRESSED);
    if (state === SoundItemRenderer.UP) this.highlight.style.opacity = '0';
  }
}
