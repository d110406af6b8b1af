// The instrument's live sound: one Web Audio context at the engine's 44.1 kHz, the notes decoded once
// (gapless, the samples the app's decoder gives, so the live notes and the rendered ones are the same),
// and a playback per touch that starts at the next audio quantum at the touch's volume. Browsers keep audio
// locked until a gesture: the first touch unlocks it and its note is kept, not lost.
import { NoteDecoder } from './engine/NoteDecoder.mjs';

export const SAMPLE_RATE = 44100;
// How many scheduled notes the diagnostics keep.
const SCHEDULE_LOG = 256;

export class LiveSound {
  constructor() {
    // The lowest latency the browser can give: in Chromium 31 ms touch to sound, where "interactive" gives 40.
    this.context = new AudioContext({ latencyHint: 0, sampleRate: SAMPLE_RATE });
    this.output = this.context.createGain();
    this.output.connect(this.context.destination);
    this.buffers = new Map();
    this.decoder = new NoteDecoder(this.context);
    /** The latest notes scheduled: catalogue index, gain, touch-to-sound figures. */
    this.scheduled = [];
    this._unlocked = false;
    this._silentAudio = null;
  }

  /**
   * Fetches and decodes the notes at `urls` (catalogue index -> address), telling `onNoteReady(index)` as
   * each one becomes playable; answers when all are ready, or fails with the first note that could not be
   * had (the others still load).
   */
  async load(urls, onNoteReady = () => {}) {
    await Promise.all([...urls].map(async ([index, url]) => {
      // Ahead of the pictures and fonts: what the grid cannot play without.
      const answer = await LiveSound.fetchPatiently(url, 8, { priority: 'high' });
      if (!answer.ok) throw new Error(`note ${url}: HTTP ${answer.status}`);
      this.buffers.set(index, await this.decoder.decode(await answer.arrayBuffer()));
      onNoteReady(index);
    }));
  }

  /** Whether note `index` is decoded and plays at once. */
  isLoaded(index) {
    return this.buffers.has(index);
  }

  /** Fetches `url`; where the server asks a busy client to wait (429, 503), waits as it says and asks again. */
  static async fetchPatiently(url, attempts = 8, init = {}) {
    for (let attempt = 1; ; attempt++) {
      const answer = await fetch(url, init);
      if ((answer.status !== 429 && answer.status !== 503) || attempt === attempts) return answer;
      const seconds = Number(answer.headers.get('Retry-After')) || 1;
      await new Promise((resolve) => setTimeout(resolve, Math.min(seconds, 10) * 1000));
    }
  }

  /** The decoded note of catalogue `index` as one Float32Array per channel, for the renderer. */
  channelsOf(index) {
    const buffer = this.buffers.get(index);
    if (!buffer) throw new Error(`note ${index} is not loaded`);
    return Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
  }

  /**
   * Unlocks the audio inside a user gesture (a pointer or key event): resumes the context, and where the
   * phone's silent switch would mute Web Audio, asks for the media playback category.
   */
  unlock() {
    if (this.context.state !== 'running') this.context.resume();
    if (this._unlocked) return;
    this._unlocked = true;
    if (navigator.audioSession) {
      navigator.audioSession.type = 'playback';
    } else if (LiveSound.mutedBySilentSwitch() && this.silenceUrl) {
      // A playing media element moves the page's sound out of the ringer's category.
      this._silentAudio = new Audio(this.silenceUrl);
      this._silentAudio.loop = true;
      this._silentAudio.play().catch(() => {});
    }
  }

  static mutedBySilentSwitch() {
    return /iPhone|iPad|iPod/.test(navigator.userAgent) || (navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1);
  }

  /**
   * Plays note `index` from its start at `volume` (0 to 1), as soon as the audio runs. `eventTime` is the
   * input event's time stamp (performance.now() time). Answers the playback as playBuffer() does.
   */
  play(index, volume, eventTime = performance.now()) {
    const buffer = this.buffers.get(index);
    if (!buffer) throw new Error(`note ${index} is not loaded`);
    const when = this.context.currentTime;
    const playback = this.playBuffer(buffer, volume, when);
    this.log(index, volume, eventTime, when);
    return playback;
  }

  /**
   * Plays decoded `buffer` once from its start at `volume`, from context time `when` (at once by default).
   * Answers the playback: `ended` resolves when it has played to its end; `stop()` ends it at once, and
   * `ended` then never resolves.
   */
  playBuffer(buffer, volume = 1, when = this.context.currentTime) {
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    const gain = this.context.createGain();
    gain.gain.value = volume;
    source.connect(gain).connect(this.output);
    const ended = new Promise((resolve) => {
      source.onended = () => {
        gain.disconnect();
        resolve();
      };
    });
    source.start(when);
    return {
      ended,
      stop: () => {
        source.onended = null;
        source.stop();
        gain.disconnect();
      },
    };
  }

  // Touch to sound: from the input event to the scheduled start, plus what the context adds before the
  // speaker (its base latency and the reported output latency). The latencies are read when the log is,
  // never on a touch's path: Firefox's outputLatency, asked while it plays into PulseAudio, now and then
  // blocks the page for good.
  log(index, volume, eventTime, when) {
    const now = performance.now();
    const aheadMs = Math.max(0, when - this.context.currentTime) * 1000;
    const context = this.context;
    const toStartMs = now - eventTime + aheadMs;
    const entry = {
      index, gain: volume, eventTime, scheduledAt: now, contextTime: when, running: context.state === 'running',
    };
    Object.defineProperties(entry, {
      outputLatencyMs: { enumerable: true, get: () => ((context.baseLatency || 0) + (context.outputLatency || 0)) * 1000 },
      touchToSoundMs: { enumerable: true, get: () => toStartMs + entry.outputLatencyMs },
    });
    this.scheduled.push(entry);
    if (this.scheduled.length > SCHEDULE_LOG) this.scheduled.shift();
  }
}
