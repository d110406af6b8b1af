// Raises an alert: a new modal AlertPopup over the screen with the message; alerts raised in a row stack.
import { AlertPopup } from './AlertPopup.js';
import { PopupLayer } from './PopupLayer.js';

export class Alert {
  /** Opens a new modal alert with `message` over the screen; alerts raised in a row stack. */
  static show(message, link = null) {
    const alert = new AlertPopup(message, link);
    PopupLayer.instance().addPopup(alert, true);
    return alert;
  }
}
