// What the flows share, in whichever engine runs them (engines/index.mjs): the page opened on a phone or
// a tablet and held to no error, tiles and points on them, waiting on the page.
import assert from 'node:assert/strict';
import { openEngine } from '../engines/index.mjs';

export { engineLabel, engineName } from '../engines/index.mjs';
export { startPlayServer } from '../harness.mjs';

/** Polls `fn(arg)` in the page until it answers truthy; fails after `timeout` ms with `what`. */
export async function until(page, fn, arg, { timeout = 20000, what = String(fn) } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const answer = await page.evaluate(fn, arg);
    if (answer) return answer;
    if (Date.now() > deadline) throw new Error(`waited ${timeout} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Goes to the instrument and waits until its notes are decoded. */
export async function openPlay(page, server, device) {
  await page.goto(`${server.url}/play/?layout=${device}`);
  await waitReady(page);
}

export async function waitReady(page) {
  await until(page, () => document.body?.dataset.ready === 'true', null, { what: 'the page to be ready' });
}

/**
 * Opens the engine on `device` with the instrument loaded, runs `fn(page)`, then holds the page to no
 * error of any kind (`tolerated` aside: the browser's own log of a failure the test provokes). The
 * browser is closed whatever happens.
 */
export async function withPlay(server, device, fn, { env = {}, tolerated = null } = {}) {
  const page = await openEngine({ device, env });
  try {
    await openPlay(page, server, device);
    await fn(page);
    assert.deepEqual((await page.errors()).filter((e) => !tolerated?.test(e)), [], `${page.engine} reported errors`);
  } finally {
    await page.close();
  }
}

/** A point in tile `n` at `share` of its height from its top, in the viewport's coordinates. */
export function pointIn(page, n, share) {
  return page.evaluate(([index, s]) => {
    const r = document.querySelectorAll('.grid .tile')[index].getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height * s };
  }, [n, share]);
}

/** The notes the page scheduled since `from`, as `{ index, gain }`. */
export function scheduled(page, from = 0) {
  return page.evaluate((f) => window.tackPiano.liveSound.scheduled.slice(f).map((n) => ({ index: n.index, gain: n.gain })), from);
}

export const alerts = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('.alert-popup .alert-message'), (e) => e.textContent));

export async function closeAlerts(page) {
  while (await page.evaluate(() => document.querySelectorAll('.alert-popup .alert-ok').length)) {
    await page.click('.alert-popup .alert-ok');
  }
}

/** The recordings in the page's library, as `{ fileName, size }`. */
export const library = (page) => page.evaluate(async () =>
  (await window.tackPiano.home.helper.documents.list()).map(({ fileName, size }) => ({ fileName, size })));

/** Records taps (`plan`: [tile, share of its height, ms after the previous]) and stops: the dialog opens. */
export async function record(page, plan) {
  await page.click('.toolbar-button[aria-label="Record"]');
  for (const [tile, height, wait] of plan) {
    await sleep(wait);
    await page.tap(await pointIn(page, tile, height));
  }
  await page.click('.toolbar-button[aria-label="Stop recording"]');
  await until(page, () => document.querySelector('.save-popup') !== null, null, { what: 'the save dialog' });
  return page.evaluate(() => window.tackPiano.home.helper.sequence);
}
