// The web instrument's touch to sound as a player hears it: Chromium with a window (under its own Xvfb)
// plays the page through a private PulseAudio null sink whose monitor is recorded here; each touch
// (the DevTools protocol's touch event) is timed to the note's onset in the recording, the way
// bench_instrument times the app. Not the page's own outputLatency: what arrived.
//
// Each of the page's levers is tried in turn: the context's latencyHint, how a note is started, and
// Chromium's own audio buffer size.
//
//     node bench/instrument/web-touch-to-sound.mjs     (after ./scripts/build.sh; one figure a line)
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromiumOptions } from '../../tools/testkit/chromium.mjs';
import { launch, openPlay, startPlayServer, PHONE, touchscreen, pointIn } from '../../web/tests/harness.mjs';

const TOUCHES = Number(process.env.TOUCHES ?? 20);
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The private sound server, as tools/testkit/PrivatePulse.h makes it for the C++ side.
async function startPulse() {
  const root = mkdtempSync(path.join(os.tmpdir(), 'tackpiano-web-pulse-'));
  const server = `unix:${root}/native`;
  const env = {
    ...process.env, HOME: root, XDG_RUNTIME_DIR: root, XDG_CONFIG_HOME: root, PULSE_RUNTIME_PATH: `${root}/runtime`,
    PULSE_STATE_PATH: `${root}/state`, PULSE_SERVER: server,
  };
  const daemon = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
    '--use-pid-file=no', '-L', 'module-null-sink sink_name=tacknull rate=44100',
    '-L', `module-native-protocol-unix auth-anonymous=1 socket=${root}/native`], { env, stdio: 'ignore' });
  for (let tries = 0; spawnSync('pactl', ['info'], { env }).status !== 0; tries++) {
    if (tries > 160) throw new Error('pulseaudio did not answer');
    await sleep(50);
  }
  // Its main thread real-time where allowed, as the C++ benchmark's server runs.
  spawnSync('chrt', ['-r', '-p', '5', String(daemon.pid)]);
  const keepAlive = spawn('pacat', ['--latency-msec=20', '--volume=0', '/dev/zero'], { env, stdio: 'ignore' });
  const samples = [];
  const arrivals = []; // [samples so far, arrival time]
  let pending = Buffer.alloc(0);
  const recorder = spawn('parec', ['--device=tacknull.monitor', '--raw', '--format=float32le', '--rate=44100',
    '--channels=2', '--latency-msec=2'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  recorder.stdout.on('data', (chunk) => {
    const at = nowMs();
    pending = Buffer.concat([pending, chunk]);
    const whole = pending.length - (pending.length % 4);
    for (let i = 0; i < whole; i += 4) samples.push(pending.readFloatLE(i));
    pending = pending.subarray(whole);
    arrivals.push([samples.length, at]);
  });
  return {
    env, samples, arrivals,
    // When interleaved sample `index` arrived: its chunk's arrival less the frames after it in the chunk.
    arrivalOf(index) {
      const chunk = arrivals.findIndex(([count]) => count > index);
      if (chunk < 0) return null;
      return arrivals[chunk][1] - (arrivals[chunk][0] - 1 - index) / 2 / 44.1;
    },
    stop() {
      for (const child of [recorder, keepAlive, daemon]) child.kill('SIGKILL');
      rmSync(root, { recursive: true, force: true });
    },
  };
}

function startXvfb() {
  const display = `:${200 + (process.pid % 500)}`;
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  return { display, stop: () => xvfb.kill('SIGKILL') };
}

// The page's levers, set before its scripts run: the context's latencyHint, and a note started at 0 (as
// soon as possible) instead of at the context's current time.
function leverScript({ latencyHint, startAtZero }) {
  return `(() => {
    const Original = window.AudioContext;
    window.AudioContext = class extends Original {
      constructor(options = {}) { super({ ...options, ${latencyHint === undefined ? '' : `latencyHint: ${JSON.stringify(latencyHint)}`} }); }
    };
    if (${startAtZero}) {
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (when, ...rest) { return start.call(this, 0, ...rest); };
    }
  })();`;
}

async function measure(server, pulse, xvfb, lever) {
  const args = [...chromiumOptions().args, '--autoplay-policy=no-user-gesture-required', ...(lever.args ?? [])];
  const context = await launch(PHONE, {
    headless: false, args, env: { ...pulse.env, DISPLAY: xvfb.display },
  });
  try {
    await context.addInitScript(leverScript(lever));
    const page = await openPlay(context, server);
    const touch = await touchscreen(page);
    // The first touch unlocks the audio and starts Chromium's stream: not counted.
    await touch.start([await pointIn(page, 0, 0.1)]);
    await touch.end();
    await sleep(1500);
    const latencies = [];
    for (let i = 0; i < TOUCHES; i++) {
      await sleep(700); // the last note has died away
      const from = pulse.samples.length;
      const point = await pointIn(page, i % 9, 0.1);
      const touchedAt = nowMs();
      await touch.start([point]);
      let onset = -1;
      for (const until = nowMs() + 2000; onset < 0 && nowMs() < until; await sleep(1)) {
        for (let s = from; s < pulse.samples.length; s++) {
          if (Math.abs(pulse.samples[s]) > 0.01) {
            onset = s;
            break;
          }
        }
      }
      await touch.end();
      if (onset < 0) throw new Error(`${lever.name}: no note arrived within 2 s`);
      latencies.push(pulse.arrivalOf(onset) - touchedAt);
    }
    const reported = await page.evaluate(() => window.tackPiano.liveSound.scheduled.at(-1)?.outputLatencyMs ?? 0);
    return { latencies, reported };
  } finally {
    await context.close();
  }
}

const levers = [
  { name: 'latencyHint "interactive", note started at currentTime (as the page does)' },
  { name: 'latencyHint 0 (the lowest), note started at currentTime', latencyHint: 0 },
  { name: 'latencyHint "interactive", note started at 0', startAtZero: true },
  { name: 'latencyHint "playback", note started at currentTime', latencyHint: 'playback' },
  { name: 'latencyHint 0, Chromium --audio-buffer-size=128', latencyHint: 0, args: ['--audio-buffer-size=128'] },
];

const pulse = await startPulse();
const xvfb = startXvfb();
const server = await startPlayServer();
try {
  await sleep(2500); // the recorder settles
  for (const lever of levers) {
    const { latencies, reported } = await measure(server, pulse, xvfb, lever);
    const sorted = latencies.slice().sort((a, b) => a - b);
    const mean = latencies.reduce((a, b) => a + b, 0) / latencies.length;
    console.log(`figure: web touch to sound, ${lever.name} | mean ${mean.toFixed(1)} ms, median ` +
      `${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms of ${latencies.length}` +
      ` (the page's own estimate: ${reported.toFixed(1)} ms of output latency) | no goal | -`);
  }
} finally {
  await server.stop?.();
  xvfb.stop();
  pulse.stop();
}
