// One tile of the grid: a note of the catalogue that plays at one of three volumes chosen by how high on
// the tile the touch lands, glows as strongly while held, and reports every note it plays to its
// callback. It returns to "up" when the touch ends or leaves it, or when a note it started has ended.
import { Icons } from './Icons.js';

// Where the input lands, as a share of the tile's height from its top: the volume and the glow.
const ZONES = [
  { below: 0.33, volume: 1, velocityAlpha: 1 },
  { below: 0.66, volume: 0.5, velocityAlpha: 0.75 },
  { below: Infinity, volume: 0.2, velocityAlpha: 0.5 },
];

export class SoundItemRenderer {
  static UP = 'up';
  static PRESSED = 'pressed';

  /** Volume and glow for input at `y` on a tile `h` high (0 at its top edge). */
  static zoneAt(y, h) {
    return ZONES.find((zone) => y < zone.below * h);
  }

  constructor(soundVo, liveSound) {
    this.soundVo = soundVo;
    this.liveSound = liveSound;
    this.callback = () => {};
    this.currentState = SoundItemRenderer.UP;
    this.velocityAlpha = 0;
    this.debugInfo = 'loaded';
    this.sc = null;

    this.element = document.createElement('div');
    this.element.className = 'tile';
    this.element.dataset.note = soundVo.name;
    this.element.setAttribute('role', 'button');
    this.element.setAttribute('aria-label', soundVo.name);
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
    this.failure = document.createElement('span');
    this.failure.className = 'tile-failure';
    this.element.append(this.label, this.keyHint, this.failure);
  }

  set keyLabel(text) { this.keyHint.textContent = text; }

  /** Presses the tile with the input at `y` of its height `h`; a tile already held ignores it. */
  press(y, h, eventTime) {
    if (this.currentState === SoundItemRenderer.PRESSED) return;
    this.setState(SoundItemRenderer.PRESSED);
    const zone = SoundItemRenderer.zoneAt(y, h);
    this.velocityAlpha = zone.velocityAlpha;
    this.highlight.style.opacity = String(zone.velocityAlpha);
    this.element.classList.toggle('soft', zone.velocityAlpha < 0.9);
    try {
      const playback = this.liveSound.play(this.soundVo.index, zone.volume, eventTime);
      this.sc = playback;
      this.callback(this.soundVo, zone.volume);
      playback.ended.then(() => this.release());
    } catch (error) {
      this.showFailure(String(error?.message ?? error));
    }
  }

  release() {
    this.setState(SoundItemRenderer.UP);
    this.showFailure('');
  }

  setState(state) {
    this.currentState = state;
    this.element.classList.toggle('pressed', state === SoundItemRenderer.PRESSED);
    if (state === SoundItemRenderer.UP) this.highlight.style.opacity = '0';
  }

  showFailure(message) {
    this.debugInfo = message;
    this.failure.textContent = message;
  }
}
