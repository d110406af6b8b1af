// How the browser tests and benchmarks start Chromium: the chromium on PATH (or in CHROMIUM), headless,
// without the background traffic a closed network refuses, and with its sandbox on unless the test runs
// as root (Chromium's sandbox refuses root). Each caller brings its own playwright-core (from its folder's
// node_modules) and passes these options to launchPersistentContext.
import { accessSync, constants } from 'node:fs';
import path from 'node:path';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch { /* not here */ }
    }
  }
  throw new Error('chromium is not on PATH (or set CHROMIUM)');
}

export function chromiumOptions(extraArgs = []) {
  return {
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...extraArgs],
    chromiumSandbox: process.getuid?.() !== 0,
  };
}
