// An X server of a test's own (Xvfb) for a browser that needs a display: the first free display number,
// read from Xvfb itself, and no TCP listener.
import { spawn } from 'node:child_process';

/** Starts Xvfb with one screen of `size`; resolves with `{ display, stop }` (display as ":N"). */
export async function startXvfb(size = '1600x1200x24') {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', size, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  xvfb.stderr.on('data', (d) => { log += d; });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start within 10 s:\n${log}`)), 10000);
    xvfb.on('error', (e) => { clearTimeout(timer); reject(new Error(`Xvfb did not start (${e.message}): scripts/install-deps.sh installs it`)); });
    xvfb.on('exit', () => { clearTimeout(timer); reject(new Error(`Xvfb exited:\n${log}`)); });
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) { clearTimeout(timer); resolve(`:${text.trim()}`); }
    });
  });
  return {
    display,
    async stop() {
      if (xvfb.exitCode !== null || xvfb.signalCode !== null) return;
      const gone = new Promise((resolve) => xvfb.once('exit', resolve));
      xvfb.kill('SIGTERM');
      await gone;
    },
  };
}
