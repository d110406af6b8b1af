// One message and an OK button; removes itself on the press of OK (not on its release).
import { ImageButton } from './ImageButton.js';
import { makePopupFrame } from './PopupFrame.js';
import { PopupLayer } from './PopupLayer.js';
import { Texts } from './Texts.js';

export class AlertPopup {
  /** `link`, if given, is an address shown under the message, opened in a new window when touched. */
  constructor(message, link = null) {
    const frame = makePopupFrame(Texts.ALERT_TITLE, 'topBackgroundNoTitle', 'alert-popup');
    this.element = frame.element;
    this.element.setAttribute('role', 'alertdialog');
    this.messageLabel = document.createElement('p');
    this.messageLabel.className = 'alert-message';
    this.message = message;
    if (link) {
      const anchor = document.createElement('a');
      anchor.href = link;
      anchor.target = '_blank';
      anchor.rel = 'noopener';
      anchor.textContent = link;
      anchor.className = 'alert-link';
      this.link = anchor;
    }
    this.okButton = new ImageButton('OK', 'okOffIcon', 'okOnIcon', 'alert-ok');
    this.okButton.addEventListener('press', () => this.close());
    frame.body.append(this.messageLabel, ...(this.link ? [this.link] : []), this.okButton.element);
  }

  get message() { return this.messageLabel.textContent; }
  set message(text) { this.messageLabel.textContent = text; }

  close() { PopupLayer.instance().removePopup(this); }
  onEscape() { this.close(); }
}
