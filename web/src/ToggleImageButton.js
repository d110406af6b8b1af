// A two-state switch drawn as a picture: "unselected" shows `upImage`, "selected" `selectedImage`. A press
// switches it before any listener of the owner hears the press.
import { ImageButton } from './ImageButton.js';

export class ToggleImageButton extends ImageButton {
  static SELECTED = 'selected';
  static UNSELECTED = 'unselected';

  constructor(label, upImage, selectedImage, className = '') {
    super(label, upImage, selectedImage, className);
    this._state = ToggleImageButton.UNSELECTED;
    this.element.setAttribute('aria-pressed', 'false');
    this.showPicture();
  }

  get currentState() { return this._state; }
  set currentState(state) {
    this._state = state === ToggleImageButton.SELECTED ? state : ToggleImageButton.UNSELECTED;
    this.element.setAttribute('aria-pressed', String(this._state === ToggleImageButton.SELECTED));
    this.showPicture();
  }

  pressed() {
    this.currentState = this._state === ToggleImageButton.SELECTED ? ToggleImageButton.UNSELECTED : ToggleImageButton.SELECTED;
  }
  released() {}

  showPicture() {
    if (this._state === undefined) return; // the base class draws before the state exists
    super.showPicture(this._state === ToggleImageButton.SELECTED ? this._selectedImage : this._upImage);
  }
}
