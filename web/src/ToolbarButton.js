// A toolbar button drawn as its picture. The screen decides what pressing and clicking do.
import { Icons } from './Icons.js';

export class ToolbarButton {
  constructor(label, image) {
    this.element = document.createElement('button');
    this.element.type = 'button';
    this.element.className = 'toolbar-button';
    this.picture = document.createElement('img');
    this.picture.alt = '';
    this.picture.draggable = false;
    this.element.append(this.picture);
    this.label = label;
    this.image = image;
  }

  set image(name) {
    this._image = name;
    this.picture.src = Icons.url(name);
    this.element.dataset.image = name;
  }
  get image() { return this._image; }

  set label(text) { this.element.setAttribute('aria-label', text); }

  set enabled(on) { this.element.disabled = !on; }
  get enabled() { return !this.element.disabled; }
}
