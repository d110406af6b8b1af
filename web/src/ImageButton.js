// A push button drawn as a picture: `upImage` while idle, `selectedImage` while pressed. It does nothing
// itself; its owner listens for "press" or "click".
import { Icons } from './Icons.js';

export class ImageButton extends EventTarget {
  constructor(label, upImage, selectedImage, className = '') {
    super();
    this.element = document.createElement('button');
    this.element.type = 'button';
    this.element.className = `image-button ${className}`.trim();
    this.element.setAttribute('aria-label', label);
    this.image = document.createElement('img');
    this.image.alt = '';
    this.image.draggable = false;
    this.element.append(this.image);
    this._upImage = upImage;
    this._selectedImage = selectedImage;
    this._down = false;
    this.showPicture();

    this.element.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || this.element.disabled) return;
      this._down = true;
      this.pressed();
      this.dispatchEvent(new Event('press'));
    });
    const up = () => {
      if (!this._down) return;
      this._down = false;
      this.released();
    };
    this.element.addEventListener('pointerup', up);
    this.element.addEventListener('pointerleave', up);
    this.element.addEventListener('pointercancel', up);
    // Enter and Space arrive as a click without a pointer: they press too.
    this.element.addEventListener('click', (event) => {
      if (this.element.disabled) return;
      if (event.detail === 0) {
        this.pressed();
        this.dispatchEvent(new Event('press'));
        this.released();
      }
      this.dispatchEvent(new Event('click'));
    });
  }

  set upImage(name) { this._upImage = name; this.showPicture(); }
  get upImage() { return this._upImage; }
  set selectedImage(name) { this._selectedImage = name; this.showPicture(); }
  get selectedImage() { return this._selectedImage; }

  set enabled(on) { this.element.disabled = !on; }
  get enabled() { return !this.element.disabled; }

  pressed() { this.showPicture(this._selectedImage); }
  released() { this.showPicture(); }

  showPicture(name = this._upImage) {
    const url = Icons.url(name);
    if (this.image.getAttribute('src') !== url) this.image.src = url;
  }
}
