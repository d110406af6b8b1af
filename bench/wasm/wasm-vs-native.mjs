// The 60-second, 240-note render (the render benchmark's seeded performance) in WebAssembly in headless
// Chromium beside the native renderer, on the same decoded notes, in one run: the time of one warm render
// each (median of repeated renders once the notes are decoded and the code is warm) and their ratio, for
// the SIMD module (which browsers with WebAssembly's SIMD load) and for the other.
// Run through build/bin/bench_wasm, which names the programs and the module. Ends with one figure line per
// module, as every benchmark here does. BENCH_RUNS (default 30) sets the warm renders per module.
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { base64ToFloats, floatsToBase64, openPage, PAGE_HELPERS } from '../../tests/wasm/browser.mjs';
import { distDir, readFloatWave, readPerformance, required, tempDir } from '../../tests/wasm/support.mjs';

const exec = promisify(execFile);
const RUNS = Number(process.env.BENCH_RUNS || 30);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = tempDir('tackpiano-bench-wasm-');
try {
  mkdirSync(path.join(work, 'notes'));
  await exec(required('TACKPIANO_DECODE'), [path.join(work, 'notes')]);
  await exec(required('RENDER_BENCH_PERFORMANCE'), [path.join(work, 'piece.csv'), path.join(work, 'piece.mid')]);
  const performance = readPerformance(path.join(work, 'piece.csv'));

  // Native: the render benchmark's warm whole render, on the same performance and the same decoder. Its
  // JSON goes to a file of its own: the program's output ends with figure lines after the table.
  const nativeJson = path.join(work, 'native.json');
  await exec(required('BENCH_RENDER'), ['--benchmark_filter=BM_FullRender_Repeat', `--benchmark_out=${nativeJson}`,
    '--benchmark_out_format=json', `--benchmark_min_time=${RUNS >= 30 ? 2 : 0.1}`], { maxBuffer: 16 << 20 });
  const nativeMs = JSON.parse(readFileSync(nativeJson, 'utf8')).benchmarks.find((b) => b.name.startsWith('BM_FullRender_Repeat')).real_time;

  // The native bytes, to check the WebAssembly render is the same render.
  await exec(required('TACKPIANO_RENDER'), ['--sounds', path.join(work, 'notes'), path.join(work, 'piece.csv'), '-o', path.join(work, 'native.wav')]);
  const nativeWave = readFileSync(path.join(work, 'native.wav'));

  const browser = await openPage({ '/dist/': distDir() });
  try {
    await browser.page.evaluate(PAGE_HELPERS);
    const notes = {};
    for (let index = 0; index <= 36; index++)
      notes[index] = readFloatWave(path.join(work, 'notes', `${index}.wav`)).map(floatsToBase64);
    const measure = (simd) => browser.page.evaluate(async ({ notes, performance, runs, simd }) => {
      const { NoteRenderer } = await import('/dist/NoteRenderer.mjs');
      const t0 = window.performance.now();
      const renderer = await NoteRenderer.load({ simd });
      const loadMs = window.performance.now() - t0;
      for (const [index, channels] of Object.entries(notes))
        renderer.addSound(Number(index), channels.map(window.base64ToFloats));
      const times = [];
      const copies = [];
      let wave;
      for (let i = 0; i < runs + 5; i++) {
        const start = window.performance.now();
        renderer.start(performance);
        while (renderer.tick());
        const rendered = window.performance.now();
        wave = renderer.waveFile();
        times.push(rendered - start);
        copies.push(window.performance.now() - rendered);
      }
      // The same render as the page would run it: render() with a period of 0, yielding every 8 ms.
      const paced = window.performance.now();
      await renderer.render(performance, { periodMs: 0 });
      const pacedMs = window.performance.now() - paced;
      renderer.dispose();
      const bytes = window.floatsToBase64(new Float32Array(wave.buffer, 0, wave.length >> 2));
      return { loadMs, pacedMs, firstMs: times[0], warm: times.slice(5), copies: copies.slice(5), bytes, tail: Array.from(wave.subarray(wave.length & ~3)) };
    }, { notes, performance, runs: RUNS, simd });

    console.log(`Chromium ${browser.version}, ${performance.length} notes, ${((nativeWave.length - 44) / 4 / 44100).toFixed(1)} s of sound`);
    console.log(`native               ${nativeMs.toFixed(2)} ms per render (bench_render BM_FullRender_Repeat)`);
    const simdSupported = await browser.page.evaluate(async () => (await import('/dist/NoteRenderer.mjs')).NoteRenderer.simdSupported());
    const figures = [];
    for (const [label, simd] of [['WebAssembly, SIMD', true], ['WebAssembly, no SIMD', false]]) {
      if (simd && !simdSupported) continue;
      const result = await measure(simd);
      const wasmWave = Buffer.concat([Buffer.from(base64ToFloats(result.bytes).buffer), Buffer.from(result.tail)]);
      const wasmMs = median(result.warm);
      const same = wasmWave.equals(nativeWave);
      console.log(`${label.padEnd(20)} ${wasmMs.toFixed(2)} ms per render: ${(wasmMs / nativeMs).toFixed(2)}x native (goal: within 2x); ` +
        `median of ${RUNS} warm renders, first ${result.firstMs.toFixed(1)} ms, module load ${result.loadMs.toFixed(1)} ms, ` +
        `copying the bytes out ${median(result.copies).toFixed(2)} ms, render(periodMs 0) with its yields ${result.pacedMs.toFixed(1)} ms; ${same ? 'the same bytes as native' : 'NOT the native bytes'}`);
      if (!same) process.exitCode = 1;
      const ratio = wasmMs / nativeMs;
      figures.push(`figure: 60 s / 240-note render in WebAssembly, ${simd ? 'SIMD module' : 'module without SIMD'} (bench_wasm): ` +
        `${wasmMs.toFixed(2)} ms, ${ratio.toFixed(2)}x native ${nativeMs.toFixed(2)} ms${same ? '' : ', NOT the native bytes'} | ` +
        `goal: within 2x native, the same bytes | ${ratio <= 2 && same ? 'met' : 'NOT met'}`);
    }
    for (const line of figures) console.log(line);
  } finally {
    await browser.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
