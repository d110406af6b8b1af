// Names the work that is running and shows how far it has come: the action's text and a bar filled to
// `pct` percent, with the number beside it. Its owner opens it, feeds it and removes it.
import { makePopupFrame } from './PopupFrame.js';
import { Texts } from './Texts.js';

export class ProgressDisplayPopup {
  constructor() {
    const frame = makePopupFrame(Texts.PROGRESS_TITLE, 'topBackgroundNoTitle', 'progress-popup');
    this.element = frame.element;
    this.actionLabel = document.createElement('p');
    this.actionLabel.className = 'progress-action';
    const row = document.createElement('div');
    row.className = 'progress-row';
    // The popup stays a dialog; its bar is the progress bar a screen reader reads.
    const bar = document.createElement('div');
    bar.className = 'progress-bar';
    bar.setAttribute('role', 'progressbar');
    bar.setAttribute('aria-valuemin', '0');
    bar.setAttribute('aria-valuemax', '100');
    this.bar = bar;
    this.fill = document.createElement('div');
    this.fill.className = 'progress-fill';
    bar.append(this.fill);
    this.percentLabel = document.createElement('span');
    this.percentLabel.className = 'progress-percent';
    row.append(bar, this.percentLabel);
    frame.body.append(this.actionLabel, row);
    this._action = '';
    this._pct = 0;
    this.show();
  }

  get action() { return this._action; }
  set action(text) { this._action = text; this.show(); }
  get pct() { return this._pct; }
  set pct(value) { this._pct = Math.trunc(value) || 0; this.show(); }

  /** `pct` := current / total x 100, cut to a whole number; 0 where the quotient is not a number. */
  setProgress(current, total) {
    this.pct = ProgressDisplayPopup.percentOf(current, total);
  }

  static percentOf(current, total) {
    const pct = Math.trunc((current / total) * 100);
    return Number.isFinite(pct) ? pct : 0;
  }

  show() {
    this.actionLabel.textContent = this._action;
    const pct = Math.max(0, Math.min(100, this._pct));
    this.fill.style.width = `${pct}%`;
    this.percentLabel.textContent = `${this._pct} %`;
    this.bar.setAttribute('aria-label', this._action || Texts.PROGRESS_TITLE);
    this.bar.setAttribute('aria-valuenow', String(Math.max(0, Math.min(100, this._pct))));
    this.bar.setAttribute('aria-valuetext', `${this._action}, ${this._pct} percent`);
  }
}
