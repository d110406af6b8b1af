// The share page in headless Chromium: the page shows the title as text, and its audio element loads the
// uploaded recording and reports its duration; unknown names show the friendly page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { accessSync, constants, rmSync } from 'node:fs';
import path from 'node:path';
import { startServer, makeMp3, curl, tempDir, UPLOAD_PATH, SHARE_PATH } from './tackshare.mjs';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is missing: run scripts/install-deps.sh (npm ci in tests/server)');
}

function onPath(program) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, program);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch { /* not here */ }
  }
  throw new Error(`${program} is not on PATH`);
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
    executablePath: onPath('chromium'),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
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
