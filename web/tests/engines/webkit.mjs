// The web instrument's page in WebKitGTK's MiniBrowser through WebKitWebDriver (classic WebDriver, a
// client of our own) on an X server of the test's. What its driver cannot do: it sends touches as one
// mouse pointer (a page's pointer with another id makes setPointerCapture throw), so a tap here is a
// mouse press and several fingers at once are tested in the other engines; it has no console log, so the
// page's errors are watched from a script put in right after each load; window.open is blocked for it,
// so a share shows the page's link instead of opening a window; downloads land in its home folder.
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { capabilities, startWebKitDriver } from '../../../tools/testkit/webkit.mjs';
import { WebDriverSession } from './webdriver.mjs';
import { watchErrors, takeErrors } from './pageErrors.mjs';

const WINDOWS = { phone: { width: 390, height: 844 }, tablet: { width: 1180, height: 820 } };

export async function launch({ device, env, lang }) {
  const driver = await startWebKitDriver({ lang, env });
  let session;
  try {
    session = await WebDriverSession.create(driver.url, capabilities());
    // The window's frame takes some of the size asked for: ask again for the rest.
    const wanted = WINDOWS[device];
    await session.setWindowRect({ x: 0, y: 0, ...wanted });
    const inner = await session.execute(() => [innerWidth, innerHeight]);
    await session.setWindowRect({ width: 2 * wanted.width - inner[0], height: 2 * wanted.height - inner[1] });
  } catch (e) {
    await session?.close().catch(() => {});
    await driver.stop();
    throw e;
  }
  const errors = [];
  const collect = async () => { errors.push(...await session.execute(takeErrors).catch(() => [])); };
  const mouse = (actions) => session.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
  const downloads = () => [driver.home, path.join(driver.home, 'Downloads')].filter(existsSync);
  return {
    engine: 'webkit',
    multiTouch: false,
    opensWindows: false,
    async goto(url) {
      await collect();
      await session.navigate(url);
      await session.execute(watchErrors);
    },
    async reload() {
      await collect();
      await session.refresh();
      await session.execute(watchErrors);
    },
    url: () => session.currentUrl(),
    evaluate: (fn, arg) => session.execute(fn, arg),
    async click(selector) { await session.click(await session.find(selector)); },
    async fill(selector, text) {
      const field = await session.find(selector);
      await session.clear(field);
      if (text) await session.sendKeys(field, text);
    },
    tap: ({ x, y }) => mouse([
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    fingers() { throw new Error('WebKit\'s driver has one mouse pointer, no fingers'); },
    windowOpened() { throw new Error('window.open is blocked under WebKit\'s driver'); },
    async downloads() {
      return downloads().flatMap((dir) => readdirSync(dir, { withFileTypes: true })
        .filter((e) => e.isFile() && e.name.endsWith('.mp3'))
        .map((e) => ({ name: e.name, bytes: readFileSync(path.join(dir, e.name)) })));
    },
    async errors() { await collect(); return errors.splice(0, errors.length); },
    async close() {
      await session.close().catch(() => {});
      await driver.stop();
    },
  };
}
