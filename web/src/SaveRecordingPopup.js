// The save dialog: a name for the recording, a play toggle to listen to it, and save (tablet layout only)
// and save and share. It renders, encodes and writes nothing itself: it asks its controller through events
// ("renderRequest", "closeSaveRecordingView", "save_file", "save_and_share") and plays the wave bytes the
// controller hands back.
import { ImageButton } from './ImageButton.js';
import { makePopupFrame } from './PopupFrame.js';
import { SaveEvent } from './SaveEvent.js';
import { Texts } from './Texts.js';
import { ToggleImageButton } from './ToggleImageButton.js';
import { CHANNEL_GAIN, WavFilePlayer } from './WavFilePlayer.js';

export class SaveRecordingPopup extends EventTarget {
  static RENDER_REQUEST = 'renderRequest';
  static CLOSE_SAVE_RECORDING_VIEW = 'closeSaveRecordingView';

  constructor(liveSound, isTablet) {
    super();
    this.liveSound = liveSound;
    this.layoutState = isTablet ? 'tablet' : 'phone';
    this._byteArray = null;
    this.sound = null;
    this.channel = null;
    this.isPlaying = false;

    const frame = makePopupFrame(Texts.SAVE_TITLE, 'topBackgroundNoTitle', `save-popup ${this.layoutState}`);
    this.element = frame.element;
    this.closeButton = new ImageButton(Texts.CLOSE, 'closeIconOff', 'closeIconOn', 'close-button');
    frame.header.append(this.closeButton.element);

    this.fileNameTextInput = document.createElement('input');
    this.fileNameTextInput.type = 'text';
    this.fileNameTextInput.className = 'file-name';
    this.fileNameTextInput.placeholder = Texts.NAME_PROMPT;
    this.fileNameTextInput.setAttribute('aria-label', Texts.NAME_FIELD);
    this.fileNameTextInput.autocomplete = 'off';
    this.fileNameTextInput.spellcheck = false;
    this.fileNameTextInput.enterKeyHint = 'done';

    this.playButton = new ToggleImageButton(Texts.PLAY, 'playOffIcon', 'playOnIcon', 'play-button');
    this.saveAndShareButton = new ImageButton(Texts.SAVE_AND_SHARE, 'shareOffIcon', 'shareOnIcon', 'save-and-share-button');
    this.buttonGroup = document.createElement('div');
    this.buttonGroup.className = 'button-group';
    this.buttonGroup.append(this.playButton.element);
    if (this.layoutState === 'tablet') {
      this.saveButton = new ImageButton(Texts.SAVE, 'saveOffIcon', 'saveOnIcon', 'save-button');
      this.buttonGroup.append(this.saveButton.element);
      this.saveButton.addEventListener('click', () => this.onSave(SaveEvent.SAVE_FILE));
    } else {
      this.saveButton = null;
    }
    this.buttonGroup.append(this.saveAndShareButton.element);
    frame.body.append(this.fileNameTextInput, this.buttonGroup);

    this.closeButton.addEventListener('click', () => this.onClose());
    this.playButton.addEventListener('click', () => this.onPlayClicked());
    this.saveAndShareButton.addEventListener('click', () => this.onSave(SaveEvent.SAVE_AND_SHARE));
    this.fileNameTextInput.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.repeat) return;
      event.preventDefault();
      if (this.saveButton) this.onSave(SaveEvent.SAVE_FILE);
      else this.saveAndShareButton.element.focus();
    });
  }

  get byteArray() { return this._byteArray; }
  /** Keeps the wave bytes and decodes them at once into the sound that play plays. */
  set byteArray(bytes) {
    this._byteArray = bytes;
    if (bytes) this.sound = WavFilePlayer.decode(bytes, this.liveSound.context);
  }

  clearFocus() {
    this.fileNameTextInput.blur();
  }

  onPlayClicked() {
    this.clearFocus();
    if (this.isPlaying) {
      this.stopPreview();
      return;
    }
    if (!this.sound) {
      // The toggle stays "selected" while the controller renders behind its progress popup.
      this.dispatchEvent(new Event(SaveRecordingPopup.RENDER_REQUEST));
      return;
    }
    this.previewSound();
  }

  /** Plays the decoded sound from its start. */
  previewSound() {
    this.clearFocus();
    if (this.isPlaying) this.channel?.stop();
    this.isPlaying = true;
    const channel = this.liveSound.playBuffer(this.sound, CHANNEL_GAIN);
    this.channel = channel;
    channel.ended.then(() => {
      if (this.channel !== channel) return;
      this.isPlaying = false;
      this.channel = null;
      this.playButton.currentState = ToggleImageButton.UNSELECTED;
    });
    this.playButton.currentState = ToggleImageButton.SELECTED;
  }

  stopPreview() {
    this.channel?.stop();
    this.channel = null;
    this.isPlaying = false;
    this.playButton.currentState = ToggleImageButton.UNSELECTED;
  }

  /** The render that a press of play asked for did not come: the toggle returns to "unselected". */
  previewStopped() {
    if (!this.isPlaying) this.playButton.currentState = ToggleImageButton.UNSELECTED;
  }

  onClose() {
    this.clearFocus();
    if (this.isPlaying) this.stopPreview();
    this.dispatchEvent(new Event(SaveRecordingPopup.CLOSE_SAVE_RECORDING_VIEW));
  }

  onEscape() {
    this.onClose();
  }

  onSave(type) {
    this.clearFocus();
    // The name is taken as typed; the controller checks it.
    this.dispatchEvent(new SaveEvent(type, this.fileNameTextInput.value, 'mp3'));
  }
}
