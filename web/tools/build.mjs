// Assembles the web instrument into one folder that the sharing server serves at /play/: the page's
// modules, the style tokens generated from the app's style sheet (app/qml/Style.qml), the app's notes and
// pictures under content-hashed names, the content the app exports (tackpiano-web-content), the app's fonts
// as WOFF2, the MP3 encoder, the engine module, the manifest and a service worker that precaches all of it.
//
//   node build.mjs --app APP_DIR --content CONTENT_DIR --engine ENGINE_DIR --modules NODE_MODULES \
//                  --fonts FONTS_DIR --out OUT_DIR
//
// Everything under OUT_DIR is made anew; a missing input stops the build with its name.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = path.join(here, '..', 'src');

function options(argv) {
  const wanted = ['app', 'content', 'engine', 'modules', 'fonts', 'out'];
  const got = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!wanted.includes(key) || argv[i + 1] === undefined) throw new Error(`unknown or incomplete option ${argv[i]}`);
    got[key] = path.resolve(argv[i + 1]);
  }
  for (const key of wanted) if (!got[key]) throw new Error(`missing --${key}`);
  return got;
}

function need(file) {
  if (!existsSync(file)) throw new Error(`missing ${file}`);
  return file;
}

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);

// "images/icons/libIcon.svg" -> "images/icons/libIcon.0123456789abcdef.svg"
function hashedName(relative, bytes) {
  const ext = path.extname(relative);
  return `${relative.slice(0, relative.length - ext.length)}.${hashOf(bytes)}${ext}`;
}

// The style sheet's colours and numbers as CSS custom properties of the same names. Qt writes a colour with
// alpha as #AARRGGBB, CSS as #RRGGBBAA; a property that names another takes its value.
export function styleTokens(qml) {
  const values = new Map();
  const property = /^\s*readonly property (color|real|int) (\w+):\s*(.+?)\s*$/;
  for (const line of qml.split('\n')) {
    const m = property.exec(line);
    if (!m) continue;
    const [, type, name, raw] = m;
    let value;
    if (type === 'color') {
      const literal = /^"(#[0-9a-fA-F]{6}|#[0-9a-fA-F]{8})"$/.exec(raw);
      if (literal) {
        const hex = literal[1].toLowerCase();
        value = hex.length === 9 ? `#${hex.slice(3)}${hex.slice(1, 3)}` : hex;
      } else if (/^\w+$/.test(raw) && values.has(raw)) {
        value = values.get(raw);
      } else {
        throw new Error(`Style.qml: colour ${name} has a value the page cannot take: ${raw}`);
      }
    } else if (/^-?\d+(\.\d+)?$/.test(raw)) {
      value = String(Number(raw));
    } else {
      continue; // computed from the app's own scale, not a style token
    }
    values.set(name, value);
  }
  if (!values.has('background') || !values.has('chromeColor')) throw new Error('Style.qml: no background or chromeColor');
  return values;
}

// Half a second of mono silence as MP3, made with the page's own encoder.
async function silentMp3(encoderSource, wasm) {
  const { createEncoder } = await import(`data:text/javascript;base64,${Buffer.from(encoderSource).toString('base64')}`);
  const encoder = await createEncoder('audio/mpeg', wasm);
  encoder.configure({ sampleRate: 22050, channels: 1, bitrate: 32 });
  const parts = [Buffer.from(encoder.encode([new Float32Array(11025)])), Buffer.from(encoder.finalize())];
  return Buffer.concat(parts);
}

// The engine's two compiled modules (with WebAssembly's SIMD and without) by their hashed addresses, and the
// probe module the engine's loader validates to choose between them, taken from the loader's own source so
// that the service worker chooses as the page does.
async function engineVariants(engineDir, engine) {
  const loaderFile = path.join(engineDir, 'NoteRenderer.mjs');
  const { NoteRenderer } = await import(pathToFileURL(loaderFile).href);
  const files = {};
  for (const simd of [true, false]) {
    const names = NoteRenderer.moduleFiles(simd);
    files[simd ? 'simd' : 'plain'] = [names.loader, names.wasm].map((name) => {
      if (!engine[name]) throw new Error(`no compiled engine ${name} in ${engineDir}`);
      return engine[name];
    });
  }
  const probeText = /const SIMD_PROBE = new Uint8Array\(\[([\d,\s]+)\]\)/.exec(readFileSync(loaderFile, 'utf8'));
  if (!probeText) throw new Error(`${loaderFile}: no SIMD_PROBE, so the service worker cannot choose an engine`);
  const probe = probeText[1].split(',').map((n) => Number(n.trim()));
  if (WebAssembly.validate(new Uint8Array(probe)) !== NoteRenderer.simdSupported()) {
    throw new Error(`${loaderFile}: its SIMD_PROBE is not the probe simdSupported() validates`);
  }
  return { files, probe };
}

// The controller's words, the upload's protocol, the tile's volume zones and the MIDI mapping of each layout
// (app/util/AppTexts.h, UploadProtocol.h, VolumeZones.h, MidiMapping.h), read from the compiled module itself, for the page's own views.
async function controllerWords(engineDir) {
  const { NoteRenderer } = await import(pathToFileURL(path.join(engineDir, 'NoteRenderer.mjs')).href);
  const files = NoteRenderer.moduleFiles(false);
  const { default: createTackPianoEngine } = await import(pathToFileURL(path.join(engineDir, files.loader)).href);
  const module = await createTackPianoEngine({ wasmBinary: readFileSync(path.join(engineDir, files.wasm)) });
  return {
    AppTexts: module.appTexts(), UploadProtocol: module.uploadProtocol(), VolumeZones: module.volumeZones(),
    MidiMapping: { phone: module.midiMapping(3, 3), tablet: module.midiMapping(5, 6) },
  };
}

function listFiles(dir, base = dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) out.push(...listFiles(full, base));
    else out.push(path.relative(base, full));
  }
  return out;
}

async function build(opt) {
  const content = JSON.parse(readFileSync(need(path.join(opt.content, 'content.json')), 'utf8'));
  rmSync(opt.out, { recursive: true, force: true });
  mkdirSync(opt.out, { recursive: true });
  const written = [];
  const put = (relative, bytes) => {
    const file = path.join(opt.out, relative);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, bytes);
    written.push(relative);
    return relative;
  };
  // An input copied under its content hash; answers its address relative to the page.
  const putHashed = (folder, relative, bytes) => put(path.posix.join(folder, hashedName(relative, bytes)), bytes);

  // The notes, named by their entries ("G#1 MF STAC.mp3" -> notes/Gs1.HASH.mp3: no '#' or blank in a URL).
  const notes = content.catalogue.map((row) =>
    putHashed('notes', `${row.entry}.mp3`, readFileSync(need(path.join(opt.app, 'assets', row.file)))));

  // Every picture the page shows: the catalogue's, the notes', the guide's and the splash.
  const pictureNames = new Set(['images/splash.svg', ...Object.values(content.icons)]);
  for (const row of content.catalogue) if (row.picture) pictureNames.add(row.picture);
  for (const row of [...content.info.guidePhone, ...content.info.guideTablet]) pictureNames.add(row.picture);
  const pictures = {};
  for (const name of [...pictureNames].sort()) {
    pictures[name] = putHashed('pictures', name.replace(/^images\//, ''), readFileSync(need(path.join(opt.app, 'assets', name))));
  }

  // The MP3 encoder: LAME compiled to WebAssembly (wasm-media-encoders). Its module also carries both of its
  // encoders inline as base64 data addresses (three quarters of a megabyte); the page gives it the MP3
  // encoder's .wasm by address, so the inline copies are left out.
  const encoderDir = need(path.join(opt.modules, 'wasm-media-encoders'));
  const encoderSource = readFileSync(need(path.join(encoderDir, 'dist', 'esnext', 'index.mjs')), 'utf8');
  const encoderModule = encoderSource.replace(/"data:application\/wasm;base64,[A-Za-z0-9+/=]+"/g, '""');
  if (encoderModule.length > 64 * 1024 || !/createEncoder/.test(encoderModule)) {
    throw new Error('wasm-media-encoders: its module is not as expected (no createEncoder, or inline data left)');
  }
  const encoderWasm = readFileSync(need(path.join(encoderDir, 'wasm', 'mp3.wasm')));
  const mp3Encoder = {
    module: putHashed('lib', 'wasm-media-encoders.mjs', encoderModule),
    wasm: putHashed('lib', 'mp3.wasm', encoderWasm),
  };
  put('lib/wasm-media-encoders-LICENSE.txt', readFileSync(need(path.join(encoderDir, 'LICENSE'))));
  // A short silence that a media element loops where the silent switch would mute Web Audio.
  const silence = putHashed('notes', 'silence.mp3', await silentMp3(encoderSource, encoderWasm));
  put('notes/FluidR3-NOTICE.txt', readFileSync(need(path.join(opt.app, 'assets', 'mp3', 'FluidR3-NOTICE.txt'))));

  // The engine: its JavaScript front (NoteRenderer, NoteDecoder and what they import, under their own
  // names) and the compiled modules' loaders and WebAssembly under hashed names, which NoteRenderer is told.
  const engine = {};
  const engineFiles = readdirSync(need(opt.engine)).filter((f) => /\.(mjs|wasm)$/.test(f)).sort();
  for (const file of ['NoteRenderer.mjs', 'NoteDecoder.mjs']) if (!engineFiles.includes(file)) need(path.join(opt.engine, file));
  for (const file of engineFiles) {
    const bytes = readFileSync(path.join(opt.engine, file));
    if (file.startsWith('tackpiano-engine')) engine[file] = putHashed('engine', file, bytes);
    else put(`engine/${file}`, bytes);
  }
  if (!Object.keys(engine).some((f) => f.endsWith('.wasm'))) throw new Error(`no compiled engine in ${opt.engine}`);
  const engineChoice = await engineVariants(opt.engine, engine);
  if (!engineFiles.includes('HomeViewController.mjs')) need(path.join(opt.engine, 'HomeViewController.mjs'));
  const words = await controllerWords(opt.engine);

  // The fonts (FAMILY-STYLE.woff2, made from the app's own faces) under hashed names, each as the face of
  // its family and weight; the style sheet names the system's faces after them as the fallback.
  const faces = [];
  for (const file of readdirSync(need(opt.fonts)).sort()) {
    if (file.endsWith('-copyright.txt')) {
      put(`fonts/${file}`, readFileSync(path.join(opt.fonts, file)));
      continue;
    }
    const face = /^([A-Za-z]+)-(Regular|Bold)\.woff2$/.exec(file);
    if (!face) throw new Error(`${opt.fonts}: ${file} is no FAMILY-Regular.woff2 or FAMILY-Bold.woff2`);
    const address = putHashed('fonts', file, readFileSync(path.join(opt.fonts, file)));
    faces.push(`@font-face {\n  font-family: ${face[1]};\n  src: url("${address}") format("woff2");\n` +
      `  font-weight: ${face[2] === 'Bold' ? 700 : 400};\n  font-style: normal;\n  font-display: swap;\n}\n`);
  }
  if (faces.length === 0) throw new Error(`no fonts in ${opt.fonts}`);
  put('fonts.css', `/* Generated by web/tools/build.mjs: the app's fonts, shipped with the page. */\n${faces.join('\n')}`);

  const tokens = styleTokens(readFileSync(need(path.join(opt.app, 'qml', 'Style.qml')), 'utf8'));
  put('tokens.css', `/* Generated from app/qml/Style.qml: the app's colours under their own names. */\n:root {\n${
    [...tokens].map(([name, value]) => `  --${name}: ${value};`).join('\n')}\n}\n`);

  for (const icon of ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png']) {
    put(icon, readFileSync(need(path.join(opt.content, icon))));
  }
  put('manifest.webmanifest', JSON.stringify({
    // The app's identity across builds and start addresses: its scope, the folder the server serves.
    id: './',
    name: 'TackPiano',
    short_name: 'TackPiano',
    description: 'A touch instrument of prepared-piano notes: play, record, save and share.',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'any',
    background_color: tokens.get('background'),
    theme_color: tokens.get('chromeColor'),
    icons: [
      { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
      { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
      { src: 'icon-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
    ],
  }, null, 2));

  put('AppContent.js', `// Generated by web/tools/build.mjs from the app's own sources: do not edit.\n` +
    `export const content = ${JSON.stringify(content)};\n` +
    `export const assets = ${JSON.stringify({ notes, pictures, mp3Encoder, silence, engine })};\n` +
    `export const AppTexts = Object.freeze(${JSON.stringify(words.AppTexts)});\n` +
    `export const UploadProtocol = Object.freeze(${JSON.stringify(words.UploadProtocol)});\n` +
    `export const MidiMapping = Object.freeze(${JSON.stringify(words.MidiMapping)});\n` +
    // The last zone reaches to Infinity, which JSON cannot write.
    `export const VolumeZones = Object.freeze([${words.VolumeZones.map((z) =>
      `Object.freeze({ below: ${z.below}, volume: ${z.volume}, velocityAlpha: ${z.velocityAlpha} })`).join(', ')}]);\n`);

  // Every module the page imports is named in the page itself, so the browser fetches them all at once
  // instead of finding them one import level at a time.
  const pageModules = ['AppContent.js', ...listFiles(SOURCE).filter((f) => f.endsWith('.js') && !/Worker\.js$/.test(f))];
  const preloads = pageModules.map((f) => `<link rel="modulepreload" href="${f}">`).join('\n');
  for (const file of listFiles(SOURCE)) {
    if (file === 'ServiceWorker.js') continue;
    let bytes = readFileSync(path.join(SOURCE, file));
    if (file === 'index.html') {
      bytes = String(bytes).replaceAll('@THEME_COLOR@', tokens.get('chromeColor')).replace('@MODULE_PRELOADS@', preloads);
    }
    put(file, bytes);
  }

  // The service worker precaches every file above under one cache named by their hash, so a new build
  // replaces the old cache whole; of the two compiled engines it keeps the one this browser runs.
  const all = written.slice().sort();
  const version = hashOf(all.map((f) => f + hashOf(readFileSync(path.join(opt.out, f)))).join('\n'));
  const precache = ['./', ...all.filter((f) => f !== 'index.html')];
  // Node reads the page's modules too (the content test): they are modules wherever the folder stands,
  // also under a package.json that says "commonjs". Not a file of the page, so not cached.
  writeFileSync(path.join(opt.out, 'package.json'), '{ "type": "module" }\n');
  writeFileSync(path.join(opt.out, 'sw.js'),
    `// Generated by web/tools/build.mjs: the files of this build.\n` +
    `const CACHE_NAME = 'tackpiano-${version}';\nconst PRECACHE = ${JSON.stringify(precache)};\n` +
    `const ENGINE_FILES = ${JSON.stringify(engineChoice.files)};\n` +
    `const SIMD_PROBE = new Uint8Array(${JSON.stringify(engineChoice.probe)});\n\n` +
    readFileSync(need(path.join(SOURCE, 'ServiceWorker.js')), 'utf8'));
  return { files: all.length + 1, version };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  try {
    const result = await build(options(process.argv.slice(2)));
    console.log(`web instrument: ${result.files} files, version ${result.version}`);
  } catch (error) {
    console.error(`web build: ${error.message}`);
    process.exit(1);
  }
}
