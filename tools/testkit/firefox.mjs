// How the browser tests start Firefox: Debian's firefox-esr (or FIREFOX) through puppeteer-core over
// WebDriver BiDi, headless, with a profile of the caller's, without the background traffic a closed
// network refuses, touch events on, and a protocol time-out (a first mouse move once hung for good).
// Each caller brings its own puppeteer-core and passes these options to launch().
import { accessSync, constants } from 'node:fs';
import path from 'node:path';

export function firefoxPath() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['firefox-esr', 'firefox']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch { /* not here */ }
    }
  }
  throw new Error('firefox-esr is not on PATH (scripts/install-deps.sh installs it), or set FIREFOX');
}

/** Options for puppeteer's launch(): `profile` a fresh folder, `downloads` where downloads go. */
export function firefoxOptions({ profile, downloads, env = {}, prefs = {} }) {
  return {
    browser: 'firefox',
    executablePath: firefoxPath(),
    headless: true,
    userDataDir: profile,
    protocolTimeout: 30000,
    env: { ...process.env, ...env },
    extraPrefsFirefox: {
      'app.update.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'extensions.getAddons.cache.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.enabled': false,
      'dom.w3c_touch_events.enabled': 1,
      'media.autoplay.default': 0,
      'media.autoplay.block-webaudio': false,
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
      'browser.download.alwaysOpenPanel': false,
      ...prefs,
    },
  };
}
