// Notes from MIDI controllers through Web MIDI, where the browser has it. Access is asked for on the first
// touch, click or key (browsers ask the player then); every input port plays, also one connected later,
// and one that goes away releases the tiles it held. Which cell a note plays and how loud is the app's own
// mapping (app/util/MidiMapping.h), read from the compiled module into AppContent.js at build time.
import { MidiMapping } from './AppContent.js';

export class MidiInput {
  /** Plays `home`'s grid from MIDI with the mapping of its layout, once the page may use MIDI. */
  constructor(home) {
    this.home = home;
    this.mapping = home.isTablet ? MidiMapping.tablet : MidiMapping.phone;
    this.access = null;
    this._asked = null;
    // `${port id} ${note}` -> the tile its note-on pressed (the same tile after a shuffle).
    this._held = new Map();
    this.available = typeof navigator.requestMIDIAccess === 'function';
    if (!this.available) return;
    // Asked once the gesture's note has ended and no tile is held: asked while that note was starting,
    // Chromium's permission request put it out of time (heard late, over the notes after it).
    const whenQuiet = () => {
      if (home.gridTiles?.some((tile) => tile.currentState === 'pressed')) setTimeout(whenQuiet, 100);
      else this.request();
    };
    const ask = () => {
      for (const type of ['pointerdown', 'keydown']) window.removeEventListener(type, ask);
      setTimeout(whenQuiet, 100);
    };
    for (const type of ['pointerdown', 'keydown']) window.addEventListener(type, ask);
  }

  /** Whether MIDI ports play the grid (access was given). */
  get on() { return this.access !== null; }

  /** Asks for MIDI access (once); the page plays by touch as before when it is refused. */
  request() {
    this._asked ??= navigator.requestMIDIAccess({ sysex: false }).then((access) => {
      this.access = access;
      for (const input of access.inputs.values()) this.attach(input);
      access.onstatechange = (event) => this.onStateChange(event.port);
      this.home.showMidiLabels();
    }, () => {});
    return this._asked;
  }

  /** The name of the note that plays grid cell `cell` ("C#2"), "" when none does or MIDI is off. */
  labelForCell(cell) {
    return this.on ? this.mapping.labels[cell] ?? '' : '';
  }

  attach(input) {
    if (input.type !== 'input') return;
    // Setting the handler opens the port.
    input.onmidimessage = (event) => this.onMessage(input, event);
  }

  onStateChange(port) {
    if (port.type !== 'input') return;
    if (port.state === 'connected') {
      this.attach(port);
      return;
    }
    port.onmidimessage = null;
    for (const [key, tile] of this._held) {
      if (key.startsWith(`${port.id} `)) {
        tile.release();
        this._held.delete(key);
      }
    }
  }

  // Web MIDI hands over one whole message an event (a running status comes expanded); clock, system
  // exclusive and the other messages play nothing.
  onMessage(input, event) {
    const [status, note, velocity] = event.data;
    const kind = status & 0xf0;
    if (kind === 0x90 && velocity > 0) this.noteOn(input.id, note, velocity, event.timeStamp);
    else if (kind === 0x80 || kind === 0x90) this.noteOff(input.id, note);
  }

  noteOn(source, note, velocity, eventTime) {
    const home = this.home;
    if (!home.isNormalState) return;
    const cell = this.mapping.cellForNote[note] ?? -1;
    const tile = cell >= 0 ? home.gridTiles[cell] : undefined;
    if (!tile) return;
    const key = `${source} ${note}`;
    const before = this._held.get(key);
    if (before && before !== tile) before.release();
    this._held.set(key, tile);
    home.liveSound.unlock();
    tile.press(this.mapping.heightForVelocity[velocity], 1, eventTime);
  }

  noteOff(source, note) {
    const key = `${source} ${note}`;
    this._held.get(key)?.release();
    this._held.delete(key);
  }
}
