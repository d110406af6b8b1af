// A private PulseAudio sound server for the browser tests, as tools/testkit/PrivatePulse.h is for the
// C++ ones: its own runtime folder, one null sink ("tacknull") whose monitor is recorded, and a silent
// keep-alive stream (without it a null sink gone idle freezes a new stream's first 1.5 s). A browser
// started with `env` plays into it; `record()` collects what reaches the sink as stereo floats.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const RATE = 44100;

function onPath(name) {
  return (process.env.PATH || '').split(path.delimiter).some((dir) => existsSync(path.join(dir, name)));
}

function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once('exit', resolve);
  });
}

async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
  await exited(child);
  clearTimeout(timer);
}

/** Starts the server; resolves with `{ env, record, stop }` or rejects with why it could not. */
export async function startPulse() {
  for (const tool of ['pulseaudio', 'pactl', 'pacat', 'parec']) {
    if (!onPath(tool)) throw new Error(`${tool} is not installed (scripts/install-deps.sh installs it)`);
  }
  const root = mkdtempSync(path.join(os.tmpdir(), 'tackpiano-pulse-'));
  chmodSync(root, 0o700);
  const server = `unix:${path.join(root, 'native')}`;
  const env = {
    ...process.env,
    HOME: root,
    XDG_RUNTIME_DIR: root,
    XDG_CONFIG_HOME: root,
    PULSE_RUNTIME_PATH: path.join(root, 'runtime'),
    PULSE_STATE_PATH: path.join(root, 'state'),
    PULSE_SERVER: server,
  };
  const log = path.join(root, 'daemon.log');
  const daemon = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm=yes',
    '--use-pid-file=no', '--log-target=stderr',
    '-L', `module-null-sink sink_name=tacknull rate=${RATE}`,
    '-L', `module-native-protocol-unix auth-anonymous=1 socket=${path.join(root, 'native')}`],
  { env, stdio: ['ignore', 'ignore', openSync(log, 'w')] });
  let keepAlive = null;
  const stop = async () => {
    await stopChild(keepAlive);
    await stopChild(daemon);
    rmSync(root, { recursive: true, force: true });
  };
  try {
    const deadline = Date.now() + 8000;
    for (;;) {
      if (daemon.exitCode !== null) throw new Error(`pulseaudio exited: ${readFileSync(log, 'utf8')}`);
      const info = spawn('pactl', ['info'], { env, stdio: 'ignore' });
      const code = await new Promise((resolve) => info.on('exit', resolve));
      if (code === 0) break;
      if (Date.now() > deadline) throw new Error(`pulseaudio did not answer: ${readFileSync(log, 'utf8')}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    keepAlive = spawn('pacat', ['--latency-msec=20', '--volume=0', '/dev/zero'], { env, stdio: 'ignore' });
  } catch (e) {
    await stop();
    throw e;
  }
  // What the browser needs to find this server and no other (its HOME is the caller's own).
  const browserEnv = { PULSE_SERVER: server, PULSE_RUNTIME_PATH: env.PULSE_RUNTIME_PATH };
  return {
    env: browserEnv,
    /**
     * Starts recording the sink's monitor; resolves once the recording runs (a busy machine may take a
     * while to start it). `stop()` on the answer resolves with the interleaved stereo samples (a
     * Float32Array) that reached the sink meanwhile.
     */
    async record() {
      const recorder = spawn('parec', ['--device=tacknull.monitor', '--raw', '--format=float32le', `--rate=${RATE}`,
        '--channels=2', '--latency-msec=20'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
      const chunks = [];
      recorder.stdout.on('data', (d) => chunks.push(d));
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('parec recorded nothing within 10 s')), 10000);
        recorder.stdout.once('data', () => { clearTimeout(timer); resolve(); });
        recorder.once('exit', () => { clearTimeout(timer); reject(new Error('parec exited')); });
      });
      return {
        async stop() {
          await stopChild(recorder);
          const bytes = Buffer.concat(chunks);
          const whole = bytes.subarray(0, bytes.length - (bytes.length % 8));
          return new Float32Array(whole.buffer.slice(whole.byteOffset, whole.byteOffset + whole.length));
        },
      };
    },
    stop,
  };
}

/**
 * The notes in a recording of the sink: runs of sound (over `threshold`) separated by at least `gapMs` of
 * silence, each as its start frame, its peak and its level: the 98th percentile of its loudness over its
 * first `levelMs`, which a click of a busy machine's late buffer does not move as it moves the peak.
 */
export function soundBursts(samples, { threshold = 0.003, gapMs = 150, levelMs = 250 } = {}) {
  const gap = Math.round((gapMs / 1000) * RATE);
  const frames = samples.length / 2;
  const loudness = (f) => Math.max(Math.abs(samples[2 * f]), Math.abs(samples[2 * f + 1]));
  const bursts = [];
  let current = null;
  for (let f = 0; f < frames; f++) {
    const level = loudness(f);
    if (level > threshold) {
      if (!current || f - current.last > gap) {
        current = { start: f, last: f, peak: 0 };
        bursts.push(current);
      }
      current.last = f;
      current.peak = Math.max(current.peak, level);
    }
  }
  const span = Math.round((levelMs / 1000) * RATE);
  return bursts.map(({ start, last, peak }) => {
    const values = [];
    for (let f = start; f <= Math.min(last, start + span); f++) values.push(loudness(f));
    values.sort((a, b) => a - b);
    return { start, peak, level: values[Math.floor(values.length * 0.98)] };
  });
}
