// How the browser tests start WebKitGTK: WebKitWebDriver (Debian's webkit2gtk-driver) on a free loopback
// port, driving WebKitGTK's MiniBrowser on an X server of the test's own, in the locale asked for and with
// a home folder of its own (the browser's downloads land there). The caller speaks WebDriver to `url`
// with `capabilities()`.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { startXvfb } from './xvfb.mjs';

const MINIBROWSER_DIRS = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1',
  '/usr/libexec/webkit2gtk-4.1'];

export function miniBrowserPath() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  for (const dir of MINIBROWSER_DIRS) {
    const candidate = path.join(dir, 'MiniBrowser');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch { /* not here */ }
  }
  throw new Error('WebKitGTK\'s MiniBrowser is missing (scripts/install-deps.sh installs webkit2gtk-driver), or set MINIBROWSER');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/** The capabilities of a new MiniBrowser session. */
export function capabilities() {
  return {
    alwaysMatch: {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] },
    },
  };
}

/**
 * Starts Xvfb and WebKitWebDriver with `lang` as the locale (LANG; LC_ALL and LANGUAGE cleared so it
 * rules) and `env` added; resolves with `{ url, home, stop }`.
 */
export async function startWebKitDriver({ lang = 'en_US.UTF-8', env = {} } = {}) {
  miniBrowserPath();
  const xvfb = await startXvfb();
  const home = mkdtempSync(path.join(os.tmpdir(), 'tackpiano-webkit-home-'));
  const port = await freePort();
  const driverEnv = { ...process.env, ...env, DISPLAY: xvfb.display, HOME: home, LANG: lang,
    XDG_CONFIG_HOME: path.join(home, '.config'), XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_DATA_HOME: path.join(home, '.local', 'share') };
  for (const name of ['LC_ALL', 'LANGUAGE', 'LC_MESSAGES', 'WAYLAND_DISPLAY']) delete driverEnv[name];
  const driver = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`],
    { env: driverEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  driver.stdout.on('data', (d) => { log += d; });
  driver.stderr.on('data', (d) => { log += d; });
  const gone = new Promise((resolve) => driver.once('exit', resolve));
  const stop = async () => {
    if (driver.exitCode === null && driver.signalCode === null) {
      driver.kill('SIGTERM');
      await gone;
    }
    await xvfb.stop();
    rmSync(home, { recursive: true, force: true });
  };
  const url = `http://127.0.0.1:${port}`;
  try {
    const deadline = Date.now() + 10000;
    for (;;) {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited:\n${log}`);
      try {
        const status = await (await fetch(`${url}/status`)).json();
        if (status.value?.ready) break;
      } catch { /* not listening yet */ }
      if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer within 10 s:\n${log}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  } catch (e) {
    await stop();
    throw e;
  }
  return { url, home, log: () => log, stop };
}
