// One page of the web instrument in one of three browser engines, behind the same small surface, so that a
// flow is written once and run in each: Chromium (playwright-core), Firefox (puppeteer-core over WebDriver
// BiDi) and WebKitGTK (its WebDriver). The engine comes from TACK_WEB_ENGINE, WebKit's locale from
// TACK_WEB_LANG.
//
// A page answers: `engine`; `multiTouch` (several fingers at once) and `opensWindows` (window.open after
// an upload) where the driver can; goto(url), reload(), url(); evaluate(fn, arg) (JSON in, JSON out);
// click(selector) and fill(selector, text) as a person's pointer and keys; tap({x, y}) one finger (the
// mouse in WebKit); fingers(points) puts them down one after another and answers `{ up() }`;
// windowOpened(start) runs start() and answers the address of the window it opened; downloads() the
// finished downloads as `{ name, bytes }`; errors() what the page reported since the last call; close().
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

export const engineName = process.env.TACK_WEB_ENGINE ?? 'chromium';
export const engineLang = process.env.TACK_WEB_LANG ?? 'en_US.UTF-8';
/** The engine as test names give it: WebKit with its locale. */
export const engineLabel = engineName === 'webkit' ? `webkit (${engineLang})` : engineName;
if (!ENGINES.includes(engineName)) throw new Error(`TACK_WEB_ENGINE is ${engineName}, not one of ${ENGINES.join(', ')}`);

/** Opens the engine on a `device` ('phone' or 'tablet'); `env` is added to the browser's environment. */
export async function openEngine({ device, env = {} }) {
  const work = mkdtempSync(path.join(os.tmpdir(), `tackpiano-web-${engineName}-`));
  const profile = path.join(work, 'profile');
  const downloads = path.join(work, 'downloads');
  mkdirSync(profile);
  mkdirSync(downloads);
  try {
    const { launch } = await import(`./${engineName}.mjs`);
    const page = await launch({ device, env, profile, downloads, lang: engineLang });
    const close = page.close;
    page.close = async () => {
      try {
        await close();
      } finally {
        rmSync(work, { recursive: true, force: true });
      }
    };
    return page;
  } catch (e) {
    rmSync(work, { recursive: true, force: true });
    throw e;
  }
}
