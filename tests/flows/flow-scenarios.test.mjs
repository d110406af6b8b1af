// Runs the table of flow scenarios (scenarios.json, described in README.md beside it) against the recording
// controller compiled into the web page's WebAssembly module, with and without SIMD, over a scripted page
// that writes down every call as one line: the same lines the native run (FlowScenarioTest) writes.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { distDir } from '../wasm/support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(readFileSync(process.env.FLOW_SCENARIOS || path.join(here, 'scenarios.json'), 'utf8'));
const { HomeViewController } = await import(path.join(distDir(), 'HomeViewController.mjs'));
const SERVER = 'http://share.invalid:8377';

// The native run's fixture sound: 4410 frames of a 440 Hz sine at half scale, the same on both channels.
const sine = Float32Array.from({ length: 4410 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * 440 * i) / 44100));

// A number as C's %g writes it (6 significant digits, trailing zeros dropped), as the native run logs it.
function g(x) {
  if (x === 0 || !Number.isFinite(x)) return String(x === 0 ? 0 : x);
  const exponent = Math.floor(Math.log10(Math.abs(Number(x.toPrecision(6)))));
  const trim = (text) => (text.includes('.') ? text.replace(/\.?0+$/, '') : text);
  if (exponent < -4 || exponent >= 6) {
    const [mantissa, power] = x.toExponential(5).split('e');
    const sign = power.startsWith('-') ? '-' : '+';
    return `${trim(mantissa)}e${sign}${power.replace(/^[+-]/, '').padStart(2, '0')}`;
  }
  return trim(x.toFixed(Math.max(0, 5 - exponent)));
}

/** The scripted page: the presenter and the services, each call one line of `lines`. */
class ScriptedPage {
  lines = [];
  last = {};
  browserOpens = true;
  now = 0;

  log(line) { this.lines.push(line); }

  recorderChanged(on, count) { this.log(`recorder ${on ? 'on' : 'off'} ${count}`); }
  openSaveDialog() { this.log('dialog open'); }
  closeSaveDialog() { this.log('dialog close'); }
  playPreview(wav) { this.log(`preview ${wav ? wav.length : 0}`); }
  previewUnavailable() { this.log('preview unavailable'); }
  showProgress(id, action, modal, cancellable) {
    this.log(`progress ${id} show "${action}" ${modal ? 'modal' : 'modeless'}${cancellable ? ' cancellable' : ''}`);
  }
  updateProgress(id, action, percent) { this.log(`progress ${id} "${action}" ${percent}`); }
  removeProgress(id) { this.log(`progress ${id} remove`); }
  showAlert(message, link) { this.log(`alert "${message}"${link ? ` link ${link}` : ''}`); }
  openSharePage(url) {
    this.log(`share page ${url}`);
    return this.browserOpens;
  }

  check(work, url) { this.last.check = work; this.log(`check ${work} ${url}`); }
  cancelCheck(work) { this.log(`check ${work} cancel`); }
  convert(work, wav) { this.last.convert = work; this.log(`convert ${work} ${wav ? wav.length : 0}`); }
  cancelConversion(work) { this.log(`convert ${work} cancel`); }
  locationOf(fileName) { return `/docs/${fileName}`; }
  find(work, fileName) { this.last.find = work; this.log(`find ${work} ${fileName}`); }
  write(work, fileName, bytes) { this.last.write = work; this.log(`write ${work} ${fileName} ${bytes ? bytes.length : 0}`); }
  send(work, url, fields, fileField, location, uploadFileName) {
    this.last.send = work;
    const form = fields.map(([key, value]) => ` ${key}=${value}`).join('');
    this.log(`send ${work} ${url}${form} ${fileField} ${location} ${uploadFileName}`);
  }
  cancelUpload(work) { this.log(`send ${work} cancel`); }
  nowMs() { return this.now; }
}

/** Runs one scenario's steps against a fresh controller. */
function run(steps, simd, module) {
  const page = new ScriptedPage();
  const c = new HomeViewController(module, page, SERVER, { steppedTimer: true });
  try {
    c.addSound(0, [sine]);
    steps.forEach((step, index) => {
      const [kind, ...args] = step;
      const where = `step ${index}: ${JSON.stringify(step)}`;
      const work = (service) => page.last[service] ?? 0;
      switch (kind) {
        case 'record': c.record(); break;
        case 'note': c.note(args[0], args[1], args[2] ?? 0); break;
        case 'clock': page.now = args[0]; break;
        case 'play': c.play(); break;
        case 'save': c.save(args[0], args[1], args[2]); break;
        case 'close': c.close(); break;
        case 'shareFile': c.shareFile(args[0], args[1]); break;
        case 'cancelProgress': c.cancelProgress(args[0]); break;
        case 'sequence':
          page.log(['sequence', ...c.sequence.map((n) => `${g(n.offsetMs)},${n.sampleIndex},${g(n.volume)}`)].join(' '));
          break;
        case 'browser': page.browserOpens = args[0]; break;
        case 'renderAll': c.renderAll(); break;
        case 'checkAnswered': c.checkAnswered(work('check'), args[0], args[1]); break;
        case 'conversionProgress': c.conversionProgress(work('convert'), args[0]); break;
        case 'converted': c.conversionCompleted(work('convert'), new TextEncoder().encode(args[0])); break;
        case 'conversionFailed': c.conversionFailed(work('convert'), args[0]); break;
        case 'written': c.fileWritten(work('write'), args[0]); break;
        case 'found': c.fileFound(work('find'), args[0]); break;
        case 'uploadOpened': c.uploadOpened(work('send')); break;
        case 'uploadProgress': c.uploadProgress(work('send'), args[0], args[1]); break;
        case 'uploadCompleted': c.uploadCompleted(work('send')); break;
        case 'uploadAnswered': c.uploadAnswered(work('send'), args[0]); break;
        case 'uploadFailed': c.uploadFailed(work('send'), args[0], args[1]); break;
        case 'expect':
          assert.deepEqual(page.lines, args[0], `${where} (${simd ? 'SIMD' : 'no SIMD'})`);
          page.lines = [];
          break;
        default:
          assert.fail(`${where}: unknown step ${kind}`);
      }
    });
  } finally {
    c.dispose();
  }
}

assert.ok(Array.isArray(table.scenarios) && table.scenarios.length > 0, 'the table has no scenarios');

for (const simd of [true, false]) {
  describe(simd ? 'the module with SIMD' : 'the module without SIMD', () => {
    let module;
    before(async () => {
      const { NoteRenderer } = await import(path.join(distDir(), 'NoteRenderer.mjs'));
      const files = NoteRenderer.moduleFiles(simd);
      const { default: create } = await import(path.join(distDir(), files.loader));
      module = await create({ wasmBinary: readFileSync(path.join(distDir(), files.wasm)) });
    });
    after(() => { module = null; });
    for (const scenario of table.scenarios) test(scenario.name, () => run(scenario.steps, simd, module));
  });
}

test('the page\'s failures reach the controller as failure answers, never as exceptions', async () => {
  const { NoteRenderer } = await import(path.join(distDir(), 'NoteRenderer.mjs'));
  const files = NoteRenderer.moduleFiles(true);
  const { default: create } = await import(path.join(distDir(), files.loader));
  const module = await create({ wasmBinary: readFileSync(path.join(distDir(), files.wasm)) });
  const page = new ScriptedPage();
  // The connection check throws at once; the library's lookup rejects later.
  page.check = () => { throw new Error('fetch is not allowed here'); };
  page.find = () => Promise.reject(new DOMException('the database is closed', 'InvalidStateError'));
  page.showAlert = function showAlert(message) { this.log(`alert "${message}"`); };
  const c = new HomeViewController(module, page, SERVER, { steppedTimer: true });
  try {
    c.shareFile('Upper', 'MP3');
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.deepEqual(page.lines, ['alert "Error: Upper.MP3 was not found."']);
    page.lines = [];
    page.find = function find(work) { this.last.find = work; };
    c.shareFile('Upper', 'MP3');
    c.fileFound(page.last.find, true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.deepEqual(page.lines, [
      'progress 3 show "Checking the connection" modeless',
      `alert "${c.texts.NO_CONNECTION}"`,
      'progress 3 remove',
    ]);
  } finally {
    c.dispose();
  }
});

test('the words, the protocol and the name rules the page takes are the controller\'s', async () => {
  const { NoteRenderer } = await import(path.join(distDir(), 'NoteRenderer.mjs'));
  const files = NoteRenderer.moduleFiles(false);
  const { default: create } = await import(path.join(distDir(), files.loader));
  const module = await create({ wasmBinary: readFileSync(path.join(distDir(), files.wasm)) });
  const c = new HomeViewController(module, new ScriptedPage(), SERVER, { steppedTimer: true });
  try {
    assert.equal(c.texts.CONVERTING, 'Converting to mp3');
    assert.deepEqual([c.protocol.UPLOAD_PATH, c.protocol.TITLE_FIELD, c.protocol.FILE_FIELD, c.protocol.REACHABLE_STATUS],
      ['/dorovizeZirud/tackupload.cfm', 'title', 'Filedata', 200]);
    for (const [name, refused] of [['Morning', false], ['', true], ['a/b', true], ['日'.repeat(84), true], ['日'.repeat(83), false]])
      assert.equal(c.checkFileName(name, 'mp3') !== '', refused, JSON.stringify(name));
    for (const [answer, stored] of [['OK name', 'name'], ['OK', null], ['Error', null]]) assert.equal(c.storedNameFrom(answer), stored);
    assert.throws(() => c.note(-1, 1, 0), /sample index/);
  } finally {
    c.dispose();
  }
});
