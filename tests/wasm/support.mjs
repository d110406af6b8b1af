// Shared helpers of the WebAssembly tests: the native programs and the compiled module that ctest names in
// the environment, float wave files as tackpiano-decode writes them, and performance files.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const exec = promisify(execFile);

export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run these tests through ctest`);
  return value;
}

export function tempDir(prefix) {
  return mkdtempSync(path.join(os.tmpdir(), prefix));
}

/** Runs a program; rejects with its output when it fails. */
export async function run(program, args) {
  try {
    return await exec(program, args, { maxBuffer: 64 << 20 });
  } catch (e) {
    throw new Error(`${path.basename(program)} ${args.join(' ')} failed:\n${e.stderr || e.message}`, { cause: e });
  }
}

/** The folder of the compiled module and its JavaScript modules. */
export const distDir = () => required('TACKPIANO_WASM_DIST');

/** A NoteRenderer of the compiled module (the SIMD one, or the other), loaded under Node from the .wasm's bytes. */
export async function loadRenderer({ simd = true } = {}) {
  const { NoteRenderer } = await import(path.join(distDir(), 'NoteRenderer.mjs'));
  return NoteRenderer.load({ simd, wasmBinary: (name) => readFileSync(path.join(distDir(), name)) });
}

/** The left and right channels of a 32-bit float stereo wave file with a 44-byte header. */
export function readFloatWave(file) {
  const bytes = readFileSync(file);
  if (bytes.toString('latin1', 0, 4) !== 'RIFF' || bytes.readUInt16LE(20) !== 3 || bytes.readUInt16LE(22) !== 2)
    throw new Error(`${file} is not a 32-bit float stereo wave file`);
  const frames = (bytes.length - 44) / 8;
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let i = 0; i < frames; i++) {
    left[i] = bytes.readFloatLE(44 + 8 * i);
    right[i] = bytes.readFloatLE(48 + 8 * i);
  }
  return [left, right];
}

/** Writes notes { offsetMs, sampleIndex, volume } as a performance file for tackpiano-render. */
export function writePerformance(file, notes) {
  writeFileSync(file, 'offsetMs,sampleIndex,volume\n' +
    notes.map((n) => `${n.offsetMs},${n.sampleIndex},${n.volume}`).join('\n') + '\n');
}

/** Reads a performance file as notes. */
export function readPerformance(file) {
  return readFileSync(file, 'utf8').split('\n').filter((line) => /^\d/.test(line)).map((line) => {
    const [offsetMs, sampleIndex, volume] = line.split(',').map(Number);
    return { offsetMs, sampleIndex, volume };
  });
}
