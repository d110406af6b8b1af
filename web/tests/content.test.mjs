// The web instrument's shared content, without a browser: its words, colours, notes and rules are the app's.
// The modules are imported from the built page (build/play), so what is tested is what is served.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { playDir, repoRoot } from './harness.mjs';
import { styleTokens } from '../tools/build.mjs';

const load = (module) => import(pathToFileURL(path.join(playDir, module)).href);
const { content, assets, AppTexts, UploadProtocol } = await load('AppContent.js');
const { Texts } = await load('Texts.js');
const { HomeViewController } = await load('engine/HomeViewController.mjs');
const { FileWithDescription } = await load('FileWithDescription.js');
const { ProgressDisplayPopup } = await load('ProgressDisplayPopup.js');
const { SoundItemRenderer } = await load('SoundItemRenderer.js');
const { TackPianoHomeView } = await load('TackPianoHomeView.js');

function sources(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) out.push(...sources(full));
    else if (/\.(cpp|h|qml)$/.test(name)) out.push(readFileSync(full, 'utf8'));
  }
  return out;
}

test('every text the page shows or sends is written so in the app', () => {
  const app = [...sources(path.join(repoRoot, 'app')), ...sources(path.join(repoRoot, 'platform'))].join('\n');
  const quoted = (text) => `"${text.replaceAll('\\', '\\\\').replaceAll('"', '\\"')}"`;
  const words = Object.entries({ ...Texts, ...AppTexts, ...UploadProtocol }).filter(([, text]) => typeof text === 'string');
  assert.ok(words.some(([name]) => name === 'FILE_FIELD') && words.some(([name]) => name === 'CONNECTIVITY'));
  const missing = words.filter(([, text]) => !app.includes(quoted(text)));
  assert.deepEqual(missing, []);
});

test('the page has every colour of the app\'s style sheet, Qt\'s #AARRGGBB turned into CSS\'s #RRGGBBAA', () => {
  const qml = readFileSync(path.join(repoRoot, 'app', 'qml', 'Style.qml'), 'utf8');
  const tokens = styleTokens(qml);
  const css = readFileSync(path.join(playDir, 'tokens.css'), 'utf8');
  const colours = [...qml.matchAll(/readonly property color (\w+):/g)].map((m) => m[1]);
  assert.ok(colours.length > 30);
  for (const name of colours) assert.match(css, new RegExp(`--${name}: #[0-9a-f]{6,8};`), name);
  assert.equal(tokens.get('dimSheet'), '#00000099');
  assert.equal(tokens.get('hover'), tokens.get('chromeLine'));
  assert.throws(() => styleTokens('QtObject {\n readonly property color background: Qt.rgba(0, 0, 0, 1)\n}'), /background/);
});

test('the notes and lists are the app\'s catalogue, each note file and picture copied from the app', () => {
  assert.equal(content.catalogue.length, 37);
  assert.deepEqual(content.tabletList, [...Array(37).keys()]);
  assert.deepEqual(content.phoneList, [0, 1, ...Array.from({ length: 18 }, (_, i) => 2 * i + 2)]);
  const byIndex = Object.fromEntries(content.catalogue.map((row) => [row.index, row]));
  assert.equal(byIndex[6].name, 'Ab3');
  assert.equal(byIndex[6].file, 'mp3/G#3 MF STAC.mp3');
  assert.equal(byIndex[12].picture, 'images/icons/notes/E6.svg');
  assert.deepEqual(content.catalogue.filter((row) => !row.picture).map((row) => row.index), [0, 2, 4, 13, 22, 25, 28]);
});

// The controller the page runs: the shipped module, without SIMD, under Node.
const controller = await HomeViewController.load({
  simd: false, page: {}, serverUrl: 'http://share.invalid', steppedTimer: true,
  locate: (name) => pathToFileURL(path.join(playDir, assets.engine[name])).href,
  wasmBinary: (name) => readFileSync(path.join(playDir, assets.engine[name])),
});

test('a file name is refused for the same reasons as in the app, and an upload\'s answer read alike', () => {
  assert.ok(content.nameChecks.length > 20);
  for (const { name, problem } of content.nameChecks) {
    assert.equal(controller.checkFileName(name, 'mp3'), problem, JSON.stringify(name));
  }
  for (const [answer, name] of [['OK', null], ['OKname', 'name'], ['OK  two words\n', 'two words'], ['ok name', null], ['O', null], ['Error: no', null]]) {
    assert.equal(controller.storedNameFrom(answer), name, JSON.stringify(answer));
  }
});

test('the library writes sizes and dates as the app does', () => {
  for (const { bytes, text } of content.sizeTexts) assert.equal(controller.sizeText(bytes, ','), text, `${bytes} bytes`);
  assert.equal(controller.sizeText(5000000, ''), '5MB');
  assert.equal(controller.sizeText(1048575, '.'), '1.024K');
  assert.equal(controller.dateText(2026, 3, 5), '03/05/2026');
  assert.equal(controller.dateText(2026, 0, 5), '', 'no month 0');
  // A language tag Intl refuses ("C": WebKit under LANG=C) falls back to the default language, never throws.
  const byDefault = FileWithDescription.groupSeparatorFor(undefined);
  for (const tag of ['C', 'en_US', '', 'x']) {
    assert.equal(FileWithDescription.groupSeparatorFor(tag), byDefault, JSON.stringify(tag));
  }
  assert.equal(FileWithDescription.groupSeparatorFor('de-DE'), '.');
  const file = new FileWithDescription({ fileName: '.mp3', size: 0, created: new Date(2026, 0, 9).getTime() }, controller);
  assert.equal(file.name, '');
  assert.match(file.stats, /^01\/09\/2026 {2}0K$/);
  const upper = new FileWithDescription({ fileName: 'Upper.MP3', size: 2 * 1024 * 1024 + 1, created: Number.NaN }, controller);
  assert.deepEqual([upper.name, upper.fileDate, upper.fileSize], ['Upper', '', '3MB']);
});

test('progress, zones and the shuffle follow the app\'s arithmetic', () => {
  for (const [current, total, pct] of [[5, 0, 0], [0, 0, 0], [999, 1000, 99], [1, 3, 33], [50, 200, 25], [200, 200, 100]]) {
    assert.equal(ProgressDisplayPopup.percentOf(current, total), pct, `${current}/${total}`);
  }
  for (const [share, volume, alpha] of [[0, 1, 1], [0.3299, 1, 1], [0.33, 0.5, 0.75], [0.6599, 0.5, 0.75], [0.66, 0.2, 0.5], [0.999, 0.2, 0.5]]) {
    const zone = SoundItemRenderer.zoneAt(share * 300, 300);
    assert.deepEqual([zone.volume, zone.velocityAlpha], [volume, alpha], `at ${share}`);
  }
  // The draw at every step spans the whole list; whatever it draws, the copy is a permutation.
  const order = [...Array(20).keys()];
  for (const draws of [() => 0, () => 0.999999, (() => { let i = 0; return () => ((i++ * 0.618) % 1); })()]) {
    const copy = TackPianoHomeView.randomArraySort(order, draws);
    assert.deepEqual(copy.slice().sort((a, b) => a - b), order);
  }
  assert.deepEqual(TackPianoHomeView.randomArraySort([0, 1, 2], () => 0), [2, 0, 1]);
  assert.deepEqual(order, [...Array(20).keys()]);
});
