// Measures the sharing server, or nginx beside it as the yardstick, under connection attacks on loopback:
// what it holds in memory and what a normal client meanwhile gets. A script, not a test (it opens up to
// tens of thousands of connections); tests/server/operations.test.mjs runs small versions of each attack.
//
//   node tests/server/attack.mjs heads [--target tackshare|nginx] [--connections 16000] [--addresses 320]
//   node tests/server/attack.mjs idle  [--target tackshare|nginx] [--connections 20000] [--addresses 400]
//
// heads: each connection sends 63 KB of headers and never the blank line that ends them. idle: each
// connection sends nothing, and comes back when it is closed. Connections come from 127.0.x.y addresses,
// each under the per-address limit; they are held by several processes (one process may not hold them all).
// TACKSHARE_BIN and TACKSHARE_MAKE_MP3 name the programs (ctest sets them for the tests).
import { fork, spawn, execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startServer, makeMp3, curl, tempDir, UPLOAD_PATH, SHARE_PATH } from './tackshare.mjs';
import { freePort, waitForPort } from './stack.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PER_PROCESS = 9000;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at < 0 ? fallback : process.argv[at + 1];
}

/** In a child: holds `count` connections from `addresses` (first index `first`) until told to stop. */
async function holdConnections({ port, kind, first, count, perAddress }) {
  const pad = `GET / HTTP/1.1\r\nHost: x\r\nX-Pad: ${'a'.repeat(63000)}`;
  let open = 0;
  let stopped = false;
  const sockets = new Set();
  const one = (i) => {
    const a = first + Math.floor(i / perAddress);
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: `127.0.${1 + Math.floor(a / 250)}.${1 + (a % 250)}` });
    sockets.add(socket);
    let connected = false;
    socket.on('connect', () => { connected = true; open++; if (kind === 'heads') socket.write(pad); });
    socket.on('error', () => {});
    socket.on('data', () => {});
    socket.on('close', () => {
      sockets.delete(socket);
      if (connected) open--;
      if (!stopped && kind === 'idle') setTimeout(() => one(i), 100); // an attacker comes back
    });
  };
  for (let i = 0; i < count; i++) {
    one(i);
    if (i % 500 === 499) await sleep(20);
  }
  process.on('message', (m) => {
    if (m === 'count') process.send({ open });
    if (m === 'stop') { stopped = true; for (const s of sockets) s.destroy(); setTimeout(() => process.exit(0), 200); }
  });
  process.send({ ready: true });
}

function memoryOf(pids) {
  let rss = 0, peak = 0;
  for (const pid of pids) {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    rss += Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
    peak += Number(/VmHWM:\s+(\d+)/.exec(status)[1]);
  }
  return { rssMb: Math.round(rss / 1024), peakMb: Math.round(peak / 1024) };
}

async function startNginx() {
  const dir = tempDir('tackshare-attack-nginx-');
  const port = await freePort();
  mkdirSync(path.join(dir, 'html'));
  writeFileSync(path.join(dir, 'html', 'index.html'), '<!doctype html><title>page</title><p>a page');
  writeFileSync(path.join(dir, 'nginx.conf'), `${process.getuid() === 0 ? 'user root;\n' : ''}worker_processes 4;
worker_rlimit_nofile 20000;
error_log ${dir}/error.log;
pid ${dir}/nginx.pid;
events { worker_connections 20000; }
http {
  access_log off;
  client_body_temp_path ${dir}/body;
  client_max_body_size 20m;
  server {
    listen 127.0.0.1:${port};
    root ${dir}/html;
    location = /up { client_body_in_file_only clean; return 200 "OKstored"; }
  }
}
`);
  const proc = spawn('nginx', ['-p', dir, '-c', path.join(dir, 'nginx.conf'), '-g', 'daemon off;'], { stdio: 'ignore' });
  await waitForPort(port);
  await sleep(300);
  const pids = () => execFileSync('pgrep', ['-P', String(proc.pid)]).toString().trim().split('\n').map(Number).concat(proc.pid);
  return {
    port, url: `http://127.0.0.1:${port}`, pids, upload: '/up', page: '/index.html',
    stop: async () => { proc.kill('SIGQUIT'); await new Promise((r) => proc.on('exit', r)); rmSync(dir, { recursive: true, force: true }); },
  };
}

async function startTackshare() {
  const server = await startServer(['--uploads-per-minute', '0', '--requests-per-second', '0']);
  return { ...server, pids: () => [server.pid], upload: UPLOAD_PATH, page: null };
}

/** A normal client while the attack holds: 9 uploads and 50 page loads, one after another. */
async function normalClient(target, mp3) {
  const times = [];
  let errors = 0;
  const time = async (args) => {
    const started = Date.now();
    try {
      const r = await curl(['--max-time', '10', '--interface', '127.0.200.1', ...args]);
      if (r.status !== 200) errors++;
    } catch {
      errors++;
    }
    times.push(Date.now() - started);
  };
  let page = target.page;
  for (let i = 0; i < 9; i++) await time(['--form-string', 'title=t', '-F', `file=@${mp3}`, target.url + target.upload]);
  if (!page) {
    const r = await curl(['--form-string', 'title=t', '-F', `file=@${mp3}`, target.url + target.upload]).catch(() => ({ body: '' }));
    page = r.body.startsWith('OK') ? `${SHARE_PATH}?audio=${r.body.slice(2).trim()}` : '/';
  }
  for (let i = 0; i < 50; i++) await time([target.url + page]);
  times.sort((a, b) => a - b);
  return { requests: times.length, errors, p50Ms: times[Math.floor(times.length / 2)], p99Ms: times[Math.ceil(times.length * 0.99) - 1] };
}

async function main() {
  const kind = process.argv[2];
  if (kind !== 'heads' && kind !== 'idle') {
    console.error('usage: node attack.mjs heads|idle [--target tackshare|nginx] [--connections N] [--addresses N]');
    process.exit(2);
  }
  const which = option('target', 'tackshare');
  const connections = Number(option('connections', kind === 'heads' ? 16000 : 20000));
  const addresses = Number(option('addresses', kind === 'heads' ? 320 : 400));
  const perAddress = Math.ceil(connections / addresses);
  const work = tempDir('tackshare-attack-');
  const mp3 = await makeMp3(work, 5);
  const target = which === 'nginx' ? await startNginx() : await startTackshare();
  const before = memoryOf(target.pids());
  const children = [];
  for (let first = 0; first < connections; first += PER_PROCESS) {
    const count = Math.min(PER_PROCESS, connections - first);
    const child = fork(process.argv[1], ['--child'], { stdio: 'inherit' });
    await new Promise((resolve) => {
      child.once('message', resolve);
      child.send({ port: target.port, kind, first: first / perAddress, count, perAddress });
    });
    children.push(child);
  }
  await sleep(kind === 'heads' ? 4000 : 2000);
  const open = (await Promise.all(children.map((c) => new Promise((resolve) => {
    c.once('message', (m) => resolve(m.open));
    c.send('count');
  })))).reduce((a, b) => a + b, 0);
  const during = memoryOf(target.pids());
  const client = await normalClient(target, mp3);
  const held = memoryOf(target.pids());
  for (const c of children) c.send('stop');
  await sleep(12000); // the attackers gone, and time for memory to go back
  const after = memoryOf(target.pids());
  let metrics = '';
  if (which === 'tackshare') {
    const m = (await curl([target.url + '/metrics'])).body;
    metrics = m.split('\n').filter((l) => /^tackshare_(shed|refused|memory_trims|unfinished)/.test(l)).join('; ');
  }
  await target.stop();
  rmSync(work, { recursive: true, force: true });
  console.log(JSON.stringify({ attack: kind, target: which, connections, addresses, attackersOpen: open,
    memoryMb: { before: before.rssMb, underAttack: Math.max(during.rssMb, held.rssMb), peak: held.peakMb, after: after.rssMb },
    normalClient: client, metrics }));
}

if (process.argv.includes('--child')) process.once('message', holdConnections);
else main().catch((e) => { console.error(e); process.exit(1); });
