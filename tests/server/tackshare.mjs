// Shared helpers of the sharing server's HTTP tests: start the real server on a free loopback port with a
// fresh data folder, make real MP3 files, run curl, and speak raw HTTP over a socket.
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const UPLOAD_PATH = '/dorovizeZirud/tackupload.cfm';
export const SHARE_PATH = '/dorovizeZirud/tpShare.cfm';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run these tests through ctest`);
  return value;
}

export function tempDir(prefix) {
  return mkdtempSync(path.join(os.tmpdir(), prefix));
}

/**
 * Starts tackshare on 127.0.0.1, port 0 (or `port`), with a fresh data folder (or `dataDir`, kept on stop);
 * resolves once it prints the port it listens on. `command` runs the server under another program
 * (`['unshare', ...]`), `env` adds to its environment.
 */
export async function startServer(extraArgs = [], { dataDir: given, port: wanted = 0, command = [], env = {} } = {}) {
  const dataDir = given ?? tempDir('tackshare-data-');
  const argv = [...command, required('TACKSHARE_BIN'), '--host', '127.0.0.1', '--port', String(wanted),
    '--data', dataDir, ...extraArgs];
  const proc = spawn(argv[0], argv.slice(1), { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let log = '';
  proc.stdout.on('data', (d) => { log += d; });
  proc.stderr.on('data', (d) => { log += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`tackshare did not start:\n${log}`)), 10000);
    const check = () => {
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(log);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    };
    proc.stdout.on('data', check);
    exited.then(() => { clearTimeout(timer); reject(new Error(`tackshare exited:\n${log}`)); });
  });
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    dataDir,
    pid: proc.pid,
    log: () => log,
    /** Stops the server with SIGTERM; resolves with its exit code. */
    async stop() {
      proc.kill('SIGTERM');
      const { code } = await exited;
      if (given === undefined) rmSync(dataDir, { recursive: true, force: true });
      return code;
    },
    /** Kills the server with SIGKILL; resolves once it is gone. */
    async kill() {
      proc.kill('SIGKILL');
      await exited;
    },
  };
}

/** Runs tackshare with `args` to its end; resolves with its exit code and everything it printed. */
export function runTackshare(args, env = {}) {
  return new Promise((resolve) => {
    execFile(required('TACKSHARE_BIN'), args, { timeout: 30000, env: { ...process.env, ...env } }, (error, stdout, stderr) => {
      resolve({ code: error ? (typeof error.code === 'number' ? error.code : 1) : 0, output: stdout + stderr });
    });
  });
}

/** Makes a real MP3 of `seconds` seconds; returns its path. */
export async function makeMp3(dir, seconds, name = 'tune.mp3') {
  const file = path.join(dir, name);
  await run(required('TACKSHARE_MAKE_MP3'), [file, String(seconds)]);
  return file;
}

/** Runs curl; resolves with its output and the HTTP status (curl's -w), never rejects on an HTTP error. */
export async function curl(args) {
  const { stdout } = await run('curl', ['-sS', '--max-time', '30', '-w', '\n%{http_code}', ...args],
    { maxBuffer: 64 << 20, encoding: 'latin1' });
  const cut = stdout.lastIndexOf('\n');
  return { body: stdout.slice(0, cut), status: Number(stdout.slice(cut + 1)) };
}

/**
 * Sends raw bytes over one socket and reads until the server closes it or `timeoutMs` passes.
 * Resolves with the answer's status, head and body, and whether the server closed the connection.
 */
export function rawRequest(port, bytes, { timeoutMs = 10000 } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    let done = false;
    const finish = (closedByServer) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      socket.destroy();
      resolve(parseAnswer(Buffer.concat(chunks), closedByServer));
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    socket.on('data', (d) => chunks.push(d));
    socket.on('end', () => finish(true));
    socket.on('error', () => finish(true));
    socket.write(bytes);
  });
}

export function parseAnswer(buffer, closedByServer = true) {
  const text = buffer.toString('latin1');
  const headEnd = text.indexOf('\r\n\r\n');
  const head = headEnd < 0 ? text : text.slice(0, headEnd);
  const m = /^HTTP\/1\.[01] (\d{3})/.exec(head);
  return { status: m ? Number(m[1]) : 0, head, body: headEnd < 0 ? '' : text.slice(headEnd + 4), closedByServer };
}

/** A multipart body built by hand, as a client such as Qt builds it. */
export function multipart(boundary, parts) {
  const pieces = [];
  for (const p of parts) {
    let head = `--${boundary}\r\n`;
    if (p.type) head += `Content-Type: ${p.type}\r\n`;
    head += `Content-Disposition: form-data; name="${p.name}"`;
    if (p.filename !== undefined) head += `; filename="${p.filename}"`;
    pieces.push(Buffer.from(head + '\r\n\r\n', 'latin1'), Buffer.from(p.data), Buffer.from('\r\n'));
  }
  pieces.push(Buffer.from(`--${boundary}--\r\n`));
  return Buffer.concat(pieces);
}

export function post(port, pathName, contentType, body, extraHeaders = '') {
  const head = `POST ${pathName} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Type: ${contentType}\r\n` +
    `Content-Length: ${body.length}\r\nConnection: close\r\n${extraHeaders}\r\n`;
  return rawRequest(port, Buffer.concat([Buffer.from(head, 'latin1'), body]));
}
