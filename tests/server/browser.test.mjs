// The share page in headless Chromium: the page shows the title as text, and its audio element loads the
// uploaded recording and reports its duration; unknown names show the friendly page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { startServer, makeMp3, curl, tempDir, UPLOAD_PATH, SHARE_PATH } from './tackshare.mjs';
import { chromiumOptions } from '../../tools/testkit/chromium.mjs';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is missing: run scripts/install-deps.sh (npm ci in tests/server)');
}

let server;
let browser;
let work;
let profile;

before(async () => {
  work = tempDir('tackshare-browser-');
  server = await startServer();
  profile = tempDir('tackshare-chromium-');
  browser = await chromium.launchPersistentContext(profile, {
    ...chromiumOptions(['--autoplay-policy=no-user-gesture-required']),
    viewport: { width: 800, height: 640 },
  });
});

after(async () => {
  await browser?.close();
  assert.equal(await server.stop(), 0);
  rmSync(work, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
});

test('the share page plays the uploaded recording', async () => {
  const mp3 = await makeMp3(work, 2);
  const title = '<img src=x onerror="window.injected=1"> Night & day';
  const up = await curl(['--form-string', `title=${title}`, '-F', `file=@${mp3}`, server.url + UPLOAD_PATH]);
  assert.equal(up.status, 200, up.body);
  const name = up.body.slice(2).trim();

  const page = await browser.newPage();
  const failures = [];
  page.on('requestfailed', (r) => failures.push(r.url()));
  const answer = await page.goto(`${server.url}${SHARE_PATH}?audio=${name}`);
  assert.equal(answer.status(), 200);
  assert.equal(await page.locator('h1').textContent(), title);
  assert.equal(await page.evaluate(() => document.querySelectorAll('img').length), 0);

  const audio = await page.evaluate(async () => {
    const a = document.querySelector('audio');
    if (a.readyState < 1) {
      await new Promise((resolve, reject) => {
        a.addEventListener('loadedmetadata', resolve, { once: true });
        a.addEventListener('error', () => reject(new Error(`media error ${a.error && a.error.code}`)), { once: true });
      });
    }
    a.muted = true;
    await a.play();
    await new Promise((resolve) => setTimeout(resolve, 300));
    return { duration: a.duration, playing: !a.paused, time: a.currentTime, src: a.currentSrc };
  });
  assert.ok(Math.abs(audio.duration - 2) < 0.1, `duration ${audio.duration}`);
  assert.ok(audio.playing && audio.time > 0, JSON.stringify(audio));
  assert.ok(audio.src.endsWith(`/media/${name}.mp3`));
  assert.equal(await page.evaluate(() => window.injected), undefined);

  const download = page.locator('a.download');
  assert.equal(await download.getAttribute('href'), `/media/${name}.mp3`);
  assert.deepEqual(failures, []);
  if (process.env.TACKSHARE_SCREENSHOTS) {
    await page.screenshot({ path: path.join(process.env.TACKSHARE_SCREENSHOTS, 'share-page.png') });
  }
  await page.close();
});

test('an unknown recording shows the friendly page', async () => {
  const page = await browser.newPage();
  const answer = await page.goto(`${server.url}${SHARE_PATH}?audio=../../etc/passwd`);
  assert.equal(answer.status(), 404);
  assert.equal(await page.locator('h1').textContent(), 'This recording is not here');
  if (process.env.TACKSHARE_SCREENSHOTS) {
    await page.screenshot({ path: path.join(process.env.TACKSHARE_SCREENSHOTS, 'not-found.png') });
  }
  await page.close();
});

// The pages look like the app: its dark brown and Roboto, every text at least 4.5:1 against the colour
// behind it, and nothing wider than a phone's screen.
test('every page keeps the app look and readable contrast on desktop and phone widths', async () => {
  const mp3 = await makeMp3(work, 1, 'look.mp3');
  const up = await curl(['-F', 'title=Look', '-F', `file=@${mp3}`, server.url + UPLOAD_PATH]);
  assert.equal(up.status, 200, up.body);
  const pages = { landing: '/', share: `${SHARE_PATH}?audio=${up.body.slice(2).trim()}`, notFound: `${SHARE_PATH}?audio=nope` };
  for (const [width, height] of [[1280, 800], [360, 740]]) {
    for (const [which, address] of Object.entries(pages)) {
      const page = await browser.newPage();
      await page.setViewportSize({ width, height });
      await page.goto(server.url + address);
      const look = await page.evaluate(() => {
        const rgba = (text) => text.match(/[\d.]+/g).map(Number);
        const luminance = ([r, g, b]) => {
          const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
          return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
        };
        const behind = (element) => {
          for (let e = element; e; e = e.parentElement) {
            const c = rgba(getComputedStyle(e).backgroundColor);
            if (c.length < 4 || c[3] > 0) return c;
          }
          return [255, 255, 255];
        };
        const texts = [];
        for (const e of document.body.querySelectorAll('*')) {
          if (![...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim())) continue;
          const a = luminance(rgba(getComputedStyle(e).color));
          const b = luminance(behind(e));
          texts.push({ text: e.textContent.trim().slice(0, 30), ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) });
        }
        return {
          texts,
          page: rgba(getComputedStyle(document.body).backgroundColor),
          font: getComputedStyle(document.querySelector('h1')).fontFamily,
          overflow: document.documentElement.scrollWidth - window.innerWidth,
        };
      });
      const where = `${which} at ${width}px`;
      assert.ok(look.texts.length >= 3, where);
      for (const t of look.texts) assert.ok(t.ratio >= 4.5, `${where}: "${t.text}" has contrast ${t.ratio.toFixed(2)}`);
      assert.deepEqual(look.page.slice(0, 3), [0x1b, 0x18, 0x15], `${where}: the app's background`);
      assert.match(look.font, /^"?Roboto"?,/, where);
      assert.ok(look.overflow <= 0, `${where}: ${look.overflow}px wider than the window`);
      if (process.env.TACKSHARE_SCREENSHOTS) {
        await page.screenshot({ path: path.join(process.env.TACKSHARE_SCREENSHOTS, `${which}-${width}.png`) });
      }
      await page.close();
    }
  }
});
