// Takes the README's pictures of the web instrument in headless Chromium: a phone (3 by 3, three tiles
// held by three fingers at their three volumes) and a tablet (5 by 6, note names on, three tiles held).
//
//     node web/tools/screenshots.mjs [OUT_DIR]      (default docs/screenshots; after ./scripts/build.sh)
import path from 'node:path';
import { launch, openPlay, pointIn, repoRoot, startPlayServer, touchscreen, PHONE, TABLET } from '../tests/harness.mjs';

const out = path.resolve(process.argv[2] ?? path.join(repoRoot, 'docs', 'screenshots'));
const server = await startPlayServer();
try {
  const shots = [
    { name: 'web-phone', device: { ...PHONE, deviceScaleFactor: 2 }, held: [[1, 0.15], [3, 0.5], [8, 0.85]], notes: false },
    { name: 'web-tablet', device: { ...TABLET, deviceScaleFactor: 1 }, held: [[2, 0.15], [15, 0.5], [27, 0.85]], notes: true },
  ];
  for (const { name, device, held, notes } of shots) {
    const context = await launch(device);
    const page = await openPlay(context, server);
    if (notes) await page.click('.toolbar-button[aria-label="Show note names"]');
    const touch = await touchscreen(page);
    const fingers = [];
    for (const [i, [tile, share]] of held.entries()) fingers.push(await pointIn(page, tile, share, i + 1));
    await touch.start(fingers);
    await page.screenshot({ path: path.join(out, `${name}.png`) });
    await touch.end();
    await context.close();
    console.log(`screenshots: ${path.join(out, `${name}.png`)}`);
  }
} finally {
  await server.stop();
}
