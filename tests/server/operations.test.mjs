// The sharing server as operators run it: limits per client address, trusted proxies, the stop on SIGTERM,
// the log reopened on SIGHUP, the health and metrics pages, and the web instrument's files at /play/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, renameSync, rmSync, symlinkSync, writeFileSync, existsSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startServer, runTackshare, makeMp3, curl, multipart, tempDir, UPLOAD_PATH, SHARE_PATH } from './tackshare.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A connection from `from` (any 127.x.y.z is this machine) that collects what the server sends. */
function connect(port, from = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: from });
    const c = { socket, text: '', closed: false };
    socket.on('data', (d) => { c.text += d.toString('latin1'); });
    socket.on('close', () => { c.closed = true; });
    socket.on('error', () => {});
    socket.once('connect', () => resolve(c));
    socket.once('error', reject);
  });
}

async function until(check, ms = 3000) {
  const end = Date.now() + ms;
  while (!check() && Date.now() < end) await sleep(10);
  return check();
}

const statuses = (text) => (text.match(/HTTP\/1\.1 (\d{3})/g) || []).map((s) => Number(s.slice(9)));
const get = (p, extra = '') => `GET ${p} HTTP/1.1\r\nHost: x\r\n${extra}\r\n`;

test('one address is held to its connections, requests and uploads; other addresses are not', async () => {
  const server = await startServer(['--max-connections-per-address', '3', '--requests-per-second', '2',
    '--uploads-per-address', '1', '--uploads-per-minute', '2']);
  try {
    // Connections: the fourth from one address is told 429 at once; another address still gets in.
    const held = await Promise.all([1, 2, 3].map(() => connect(server.port, '127.0.0.2')));
    await sleep(200); // the server takes connections on several threads: let it count these three first
    const fourth = await connect(server.port, '127.0.0.2');
    assert.ok(await until(() => fourth.closed), `the connection over the limit was not closed: ${fourth.text}\n${server.log()}`);
    assert.match(fourth.text, /^HTTP\/1\.1 429 /);
    assert.match(fourth.text, /Retry-After: \d+/i);
    assert.match(fourth.text, /Error: There are too many connections from your address\./);
    const other = await connect(server.port, '127.0.0.3');
    other.socket.write(get('/'));
    assert.ok(await until(() => statuses(other.text).length === 1));
    assert.deepEqual(statuses(other.text), [200]);
    other.socket.destroy();
    for (const c of held) c.socket.destroy();

    // Requests: a burst of 10 (four seconds' worth), then 429 on the same connection, which stays open.
    const burst = await connect(server.port, '127.0.0.4');
    burst.socket.write(get('/').repeat(14));
    assert.ok(await until(() => statuses(burst.text).length === 14));
    const answered = statuses(burst.text);
    assert.deepEqual(answered.slice(0, 10), Array(10).fill(200));
    assert.deepEqual(answered.slice(10), Array(4).fill(429), answered.join(' '));
    assert.ok(!burst.closed);
    await sleep(600); // a token comes back every half second
    burst.socket.write(get('/'));
    assert.ok(await until(() => statuses(burst.text).length === 15));
    assert.equal(statuses(burst.text)[14], 200);
    burst.socket.destroy();

    // Uploads: one at a time per address, refused before the body is read.
    const slow = await connect(server.port, '127.0.0.5');
    slow.socket.write(`POST ${UPLOAD_PATH} HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n` +
      'Content-Length: 100000\r\n\r\n--XyZ\r\n');
    await sleep(100);
    const second = await connect(server.port, '127.0.0.5');
    second.socket.write(`POST ${UPLOAD_PATH} HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n` +
      'Content-Length: 100000\r\n\r\n');
    assert.ok(await until(() => second.closed));
    assert.match(second.text, /^HTTP\/1\.1 429 [^]*too many uploads from your address at once\./);
    slow.socket.destroy();
    second.socket.destroy();
    // ... and two a minute: the third is refused although the first two are done.
    const work = tempDir('tackshare-limits-');
    const mp3 = await makeMp3(work, 0.5);
    const codes = [];
    for (let i = 0; i < 3; i++) {
      const r = await curl(['--interface', '127.0.0.6', '--form-string', 'title=t', '-F', `file=@${mp3}`,
        server.url + UPLOAD_PATH]);
      codes.push(r.status);
    }
    assert.deepEqual(codes, [200, 200, 429]);
    rmSync(work, { recursive: true, force: true });
  } finally {
    await server.stop();
  }
});

test('hundreds of idle and slowloris connections cost the others nothing', async () => {
  const server = await startServer();
  const attackers = [];
  try {
    // 600 idle connections and 100 that send a header byte every 200 ms, 50 from each address.
    for (let i = 0; i < 700; i++) attackers.push(connect(server.port, `127.0.${30 + Math.floor(i / 50)}.1`));
    const held = await Promise.all(attackers);
    const drip = setInterval(() => { for (const c of held.slice(600)) c.socket.write('x'); }, 200);
    for (const c of held.slice(600)) c.socket.write('GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ');
    await sleep(300);
    const times = [];
    for (let i = 0; i < 20; i++) {
      const started = Date.now();
      const r = await curl(['--max-time', '5', server.url + '/']);
      times.push(Date.now() - started);
      assert.equal(r.status, 200);
    }
    clearInterval(drip);
    assert.ok(Math.max(...times) < 1000, `GET / took ${times.join(', ')} ms`);
    assert.equal(held.filter((c) => c.closed).length, 0, 'attackers were dropped');
  } finally {
    for (const c of await Promise.all(attackers)) c.socket.destroy();
    await server.stop();
  }
});

test('connections over the server cap are answered 503 at once', async () => {
  const server = await startServer(['--max-connections', '2']);
  try {
    const held = [await connect(server.port, '127.0.0.21'), await connect(server.port, '127.0.0.22')];
    await sleep(200);
    const third = await connect(server.port, '127.0.0.23');
    assert.ok(await until(() => third.closed));
    assert.match(third.text, /^HTTP\/1\.1 503 [^]*Retry-After: \d+[^]*Error: The server is busy/);
    for (const c of held) c.socket.destroy();
    await sleep(200); // the server sees them go
    assert.equal((await curl([server.url + '/healthz'])).status, 200);
  } finally {
    await server.stop();
  }
});

test('X-Forwarded-For names the client only when a trusted proxy sends it; the log has a line per request', async () => {
  const server = await startServer(['--trusted-proxy', '127.0.0.8/31', '--requests-per-second', '1']);
  try {
    const viaProxy = (from, forwarded) => curl(['--interface', from, '-A', 'Probe/1.0 "quoted"',
      '-H', `X-Forwarded-For: ${forwarded}`, server.url + '/']);
    // A proxy at 127.0.0.8 (inside the trusted network) forwards for 203.0.113.7, through 127.0.0.9 (trusted too).
    assert.equal((await viaProxy('127.0.0.8', '198.51.100.1, 203.0.113.7, 127.0.0.9')).status, 200);
    // Anyone else's header is ignored: 127.0.0.10 cannot pass for 203.0.113.8.
    assert.equal((await viaProxy('127.0.0.10', '203.0.113.8')).status, 200);
    // The forwarded clients are limited one by one, not the proxy: 203.0.113.7's burst of 10 runs out. (Sent
    // at once, pipelined on one connection, so that no token grows back in between on a busy machine.)
    const proxy = await connect(server.port, '127.0.0.8');
    proxy.socket.write(get('/', 'X-Forwarded-For: 203.0.113.7\r\n').repeat(11));
    assert.ok(await until(() => statuses(proxy.text).length === 11));
    const codes = statuses(proxy.text);
    proxy.socket.destroy();
    assert.equal(codes.filter((c) => c === 429).length, 2, codes.join(' '));
    assert.equal((await viaProxy('127.0.0.8', '203.0.113.99')).status, 200);
    await until(() => server.log().includes('203.0.113.99'));
    const lines = server.log().split('\n').filter((l) => l.includes('"GET /"'));
    assert.equal(lines.length, 14, server.log());
    // The event loops write their lines each as its request ends: by content, not by place.
    assert.ok(lines.some((l) => /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 203\.0\.113\.7 via 127\.0\.0\.8 "GET \/" 200 \d+ \d+\.\d{3}ms "Probe\/1\.0 \\x22quoted\\x22"$/.test(l)), server.log());
    assert.ok(lines.some((l) => /^\S+ 127\.0\.0\.10 "GET \/" 200 /.test(l)), server.log());
    assert.ok(!server.log().includes('203.0.113.8'));
  } finally {
    await server.stop();
  }
});

test('SIGHUP reopens the log file and the server goes on', async () => {
  const work = tempDir('tackshare-log-');
  const file = path.join(work, 'access.log');
  const server = await startServer(['--log', file]);
  try {
    assert.equal((await curl([server.url + '/?first'])).status, 200);
    await until(() => existsSync(file) && readFileSync(file, 'utf8').includes('"GET /"'));
    renameSync(file, file + '.1');
    process.kill(server.pid, 'SIGHUP');
    await until(() => existsSync(file));
    assert.equal((await curl([server.url + '/healthz'])).status, 200);
    assert.ok(await until(() => existsSync(file) && readFileSync(file, 'utf8').includes('/healthz')));
    assert.match(readFileSync(file + '.1', 'utf8'), /"GET \/" 200/);
    assert.doesNotMatch(readFileSync(file + '.1', 'utf8'), /healthz/);
    assert.doesNotMatch(readFileSync(file, 'utf8'), /"GET \/" 200/);
    assert.doesNotMatch(server.log(), /"GET \//, 'request lines went to standard output too');
  } finally {
    assert.equal(await server.stop(), 0);
    rmSync(work, { recursive: true, force: true });
  }
});

test('SIGTERM closes the port and idle connections at once, lets a request finish, and stops after the grace period', async () => {
  const work = tempDir('tackshare-stop-');
  const mp3 = readFileSync(await makeMp3(work, 1));
  const server = await startServer(['--grace-period', '2', '--read-timeout', '30']);
  const idle = await connect(server.port);
  idle.socket.write(get('/'));
  assert.ok(await until(() => statuses(idle.text).length === 1));
  // An upload that will take a second more, and one that trickles for ever.
  const body = multipart('XyZ', [{ name: 'title', data: 'finished in time' },
    { name: 'file', filename: 'a.mp3', data: mp3 }]);
  const finishing = await connect(server.port);
  finishing.socket.write(`POST ${UPLOAD_PATH} HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n` +
    `Content-Length: ${body.length}\r\n\r\n`);
  finishing.socket.write(body.subarray(0, 1000));
  const trickling = await connect(server.port);
  trickling.socket.write(`POST ${UPLOAD_PATH} HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n` +
    'Content-Length: 100000\r\n\r\n--XyZ\r\n');
  const drip = setInterval(() => trickling.socket.write('x'), 100);
  await sleep(200);

  const started = Date.now();
  const stopped = server.stop();
  assert.ok(await until(() => idle.closed, 1000), 'the idle connection was kept');
  const refused = await new Promise((resolve) => {
    const s = net.connect(server.port, '127.0.0.1');
    s.on('connect', () => { s.destroy(); resolve(false); });
    s.on('error', () => resolve(true));
  });
  assert.ok(refused, 'the port still took connections while stopping');
  await sleep(800);
  finishing.socket.write(body.subarray(1000));
  assert.ok(await until(() => statuses(finishing.text).length === 1, 2000));
  assert.match(finishing.text, /^HTTP\/1\.1 200 [^]*Connection: close[^]*\r\n\r\nOK[0-9A-Za-z]{12}$/);
  assert.equal(await stopped, 0);
  const took = Date.now() - started;
  clearInterval(drip);
  assert.ok(took >= 1900 && took < 4000, `stopped after ${took} ms`);
  assert.ok(trickling.closed || statuses(trickling.text)[0] === 503, trickling.text);
  assert.match(server.log(), /tackshare: stopped/);
  rmSync(work, { recursive: true, force: true });
});

test('/healthz checks the database and the media folder; /metrics counts in the Prometheus text format', async () => {
  const server = await startServer(['--uploads-per-minute', '0']);
  const work = tempDir('tackshare-health-');
  try {
    const health = await curl(['-D', '-', server.url + '/healthz']);
    assert.equal(health.status, 200);
    assert.match(health.body, /Cache-Control: no-store[^]*\r\n\r\nok\n$/i);
    const media = path.join(server.dataDir, 'media');
    renameSync(media, media + '.away');
    const sick = await curl([server.url + '/healthz']);
    assert.equal(sick.status, 503);
    assert.match(sick.body, /^Error: Unhealthy: .+/);
    renameSync(media + '.away', media);
    assert.equal((await curl([server.url + '/healthz'])).status, 200);
    rmSync(path.join(server.dataDir, 'tackshare.sqlite3'));
    assert.equal((await curl([server.url + '/healthz'])).status, 503, 'a deleted database went unnoticed');

    // Requests by route and status, durations, uploads, bytes stored, open connections.
    const before = await curl([server.url + '/metrics']);
    const mp3 = await makeMp3(work, 0.5);
    const up = await curl(['--form-string', 'title=t', '-F', `file=@${mp3}`, server.url + UPLOAD_PATH]);
    await curl([server.url + '/no/such/page']);
    const held = await connect(server.port);
    const m = await curl([server.url + '/metrics']);
    assert.equal(m.status, 200);
    const value = (text, series) => {
      const line = text.split('\n').find((l) => l.startsWith(series + ' '));
      return line === undefined ? 0 : Number(line.slice(series.length + 1));
    };
    for (const line of m.body.split('\n').filter((l) => l && !l.startsWith('#'))) {
      assert.match(line, /^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? -?[0-9.e+-]+$/, line);
    }
    assert.match(m.body, /# TYPE tackshare_request_duration_seconds histogram/);
    assert.equal(value(m.body, 'tackshare_requests_total{route="/healthz",status="200"}'), 2);
    assert.equal(value(m.body, 'tackshare_requests_total{route="/healthz",status="503"}'), 2);
    assert.equal(value(m.body, 'tackshare_requests_total{route="other",status="404"}'), 1);
    assert.equal(value(m.body, 'tackshare_request_duration_seconds_count{route="/healthz"}'), 4);
    assert.equal(value(m.body, 'tackshare_request_duration_seconds_bucket{route="/healthz",le="+Inf"}'), 4);
    assert.ok(value(m.body, 'tackshare_open_connections') >= 2);
    // The database is gone, so the upload was refused and counted so.
    assert.notEqual(up.status, 200);
    assert.equal(value(m.body, 'tackshare_uploads_total{result="refused"}') -
      value(before.body, 'tackshare_uploads_total{result="refused"}'), 1);
    held.socket.destroy();
  } finally {
    await server.stop();
    rmSync(work, { recursive: true, force: true });
  }
});

test('stored uploads are counted with their bytes', async () => {
  const server = await startServer(['--uploads-per-minute', '0']);
  const work = tempDir('tackshare-metrics-');
  try {
    const mp3 = await makeMp3(work, 0.5);
    for (let i = 0; i < 2; i++) {
      const r = await curl(['--form-string', 'title=t', '-F', `file=@${mp3}`, server.url + UPLOAD_PATH]);
      assert.equal(r.status, 200, r.body);
    }
    const m = (await curl([server.url + '/metrics'])).body;
    assert.match(m, /\ntackshare_uploads_total\{result="stored"\} 2\n/);
    assert.match(m, new RegExp(`\\ntackshare_stored_bytes_total ${2 * readFileSync(mp3).length}\\n`));
    assert.match(m, /\ntackshare_requests_total\{route="\/dorovizeZirud\/tackupload\.cfm",status="200"\} 2\n/);
  } finally {
    await server.stop();
    rmSync(work, { recursive: true, force: true });
  }
});

test('/play/ serves the web instrument with its types, cache lifetimes and policy, and nothing outside it', async () => {
  const play = tempDir('tackshare-play-');
  const outside = tempDir('tackshare-outside-');
  writeFileSync(path.join(outside, 'secret.txt'), 'not for the web');
  writeFileSync(path.join(play, 'index.html'), '<!doctype html><title>Play</title><script type="module" src="app.3f2a9c1b.js"></script>');
  writeFileSync(path.join(play, 'app.3f2a9c1b.js'), 'export {};');
  writeFileSync(path.join(play, 'style.css'), 'body{}');
  writeFileSync(path.join(play, 'engine-Bx81Kq0z.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(path.join(play, 'manifest.webmanifest'), '{}');
  writeFileSync(path.join(play, '.env'), 'hidden');
  mkdirSync(path.join(play, 'notes'));
  writeFileSync(path.join(play, 'notes', 'C4.mp3'), Buffer.alloc(100, 1));
  writeFileSync(path.join(play, 'notes', 'tile.svg'), '<svg xmlns="http://www.w3.org/2000/svg"/>');
  symlinkSync(path.join(outside, 'secret.txt'), path.join(play, 'link.txt'));
  symlinkSync(outside, path.join(play, 'out'));
  const server = await startServer(['--play-dir', play]);
  try {
    const served = [
      ['/play/', 'text/html; charset=utf-8', 'no-cache'],
      ['/play/index.html', 'text/html; charset=utf-8', 'no-cache'],
      ['/play/app.3f2a9c1b.js', 'text/javascript; charset=utf-8', 'public, max-age=31536000, immutable'],
      ['/play/style.css', 'text/css; charset=utf-8', 'no-cache'],
      ['/play/engine-Bx81Kq0z.wasm', 'application/wasm', 'public, max-age=31536000, immutable'],
      ['/play/manifest.webmanifest', 'application/manifest+json', 'no-cache'],
      ['/play/notes/C4.mp3', 'audio/mpeg', 'no-cache'],
      ['/play/notes/tile.svg', 'image/svg+xml', 'no-cache'],
    ];
    for (const [address, type, cache] of served) {
      const r = await curl(['-D', '-', '-o', '/dev/null', server.url + address]);
      assert.equal(r.status, 200, address);
      assert.match(r.body, new RegExp(`\r\nContent-Type: ${type.replace(/[+]/g, '\\+')}\r\n`, 'i'), address);
      assert.match(r.body, new RegExp(`\r\nCache-Control: ${cache}\r\n`, 'i'), address);
      assert.match(r.body, /\r\nContent-Security-Policy: default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self';/i, address);
      assert.doesNotMatch(r.body, /unsafe-inline/, address);
      assert.match(r.body, /\r\nX-Content-Type-Options: nosniff\r\n/i, address);
    }
    const first = await curl(['-D', '-', server.url + '/play/style.css']);
    const tag = /\r\nETag: ("[^"]+")/i.exec(first.body)[1];
    const again = await curl(['-D', '-', '-H', `If-None-Match: ${tag}`, server.url + '/play/style.css']);
    assert.equal(again.status, 304);
    assert.match(again.body, /\r\n\r\n$/);
    assert.equal((await curl(['-o', '/dev/null', server.url + '/play'])).status, 301);
    for (const address of ['/play/link.txt', '/play/out/secret.txt', '/play/.env', '/play/../tackshare.sqlite3',
      '/play/%2e%2e/tackshare.sqlite3', '/play/notes/../index.html', '/play/missing.js', '/play/notes',
      '/play/index.html.bak', '/play//index.html']) {
      const r = await curl(['--path-as-is', server.url + address]);
      assert.equal(r.status, 404, address);
      assert.ok(!r.body.includes('not for the web'), address);
    }
    // The start page and every share page lead to it.
    const work = tempDir('tackshare-play-share-');
    const mp3 = await makeMp3(work, 0.5);
    const up = await curl(['--form-string', 'title=t', '-F', `file=@${mp3}`, server.url + UPLOAD_PATH]);
    for (const address of ['/', `${SHARE_PATH}?audio=${up.body.slice(2)}`]) {
      const page = await curl([server.url + address]);
      assert.match(page.body, /<a [^>]*href="\/play\/"[^>]*>Play TackPiano<\/a>/, address);
    }
    rmSync(work, { recursive: true, force: true });
  } finally {
    await server.stop();
    rmSync(play, { recursive: true, force: true });
    rmSync(outside, { recursive: true, force: true });
  }
});

test('what operators read: the space in /healthz, the real wait, a timed-out request\'s line, a taken port', async () => {
  // Below the low-water mark every upload is refused, so the health check says so.
  const full = await startServer(['--min-free-mb', '1073741824']);
  try {
    const health = await curl([full.url + '/healthz']);
    assert.equal(health.status, 503);
    assert.match(health.body, /^Error: Unhealthy: uploads are refused: only .+ free, and uploads stop at .+\.\n$/);
  } finally {
    await full.stop();
  }

  // More connections than the file limit allows are said in one line at the start, not cut silently.
  const hardLimit = /^Max open files\s+\S+\s+(\S+)/m.exec(readFileSync('/proc/self/limits', 'utf8'))[1];
  if (hardLimit !== 'unlimited' && Number(hardLimit) < 1000000) {
    const many = await startServer(['--max-connections', '1000000']);
    assert.match(many.log(), /--max-connections 1000000 is more than the file limit allows: serving at most \d+ connections/);
    await many.stop();
  }

  const server = await startServer(['--uploads-per-minute', '2', '--read-timeout', '1']);
  const work = tempDir('tackshare-ops-');
  try {
    // Two uploads a minute come back at one every 30 s: the refusal says so, not a fixed minute.
    const mp3 = await makeMp3(work, 0.5);
    const send = () => curl(['-D', '-', '--form-string', 'title=t', '-F', `file=@${mp3}`, server.url + UPLOAD_PATH]);
    assert.equal((await send()).status, 200);
    assert.equal((await send()).status, 200);
    const third = await send();
    assert.equal(third.status, 429);
    assert.match(third.body, /Retry-After: 30\r\n/i);

    // A request whose line came but whose headers never ended is logged with its method and path.
    const slow = await connect(server.port);
    slow.socket.write('GET /slowly?secret=1 HTTP/1.1\r\nHost: x\r\n');
    assert.ok(await until(() => slow.closed, 4000));
    assert.match(slow.text, /^HTTP\/1\.1 408 /);
    assert.ok(await until(() => /"GET \/slowly" 408 /.test(server.log())), server.log());
    assert.doesNotMatch(server.log(), /secret/);

    // A start on a taken port fails before it makes the data folder.
    const folder = path.join(work, 'never-made');
    const second = await runTackshare(['--host', '127.0.0.1', '--port', String(server.port), '--data', folder]);
    assert.notEqual(second.code, 0);
    assert.match(second.output, /port is taken/);
    assert.ok(!existsSync(folder), 'the folder was made');
  } finally {
    rmSync(work, { recursive: true, force: true });
    await server.stop();
  }
});

test('at the connection cap the connection waiting longest for a request makes room for a new one', async () => {
  const server = await startServer(['--max-connections', '6']);
  try {
    const idle = [];
    for (let i = 0; i < 6; i++) idle.push(await connect(server.port, `127.0.1.${1 + (i % 3)}`));
    await sleep(1300); // long enough to be taken for an attack rather than a client about to speak
    const statusesSeen = [];
    for (let i = 0; i < 3; i++) statusesSeen.push((await curl(['--max-time', '5', server.url + '/'])).status);
    assert.deepEqual(statusesSeen, [200, 200, 200]);
    assert.ok(await until(() => idle.filter((c) => c.closed).length >= 1), 'no idle connection was closed');
    const metrics = (await curl([server.url + '/metrics'])).body;
    assert.match(metrics, /tackshare_shed_connections_total [1-9]/);
    for (const c of idle) c.socket.destroy();
  } finally {
    await server.stop();
  }
});

test('unfinished heads are held to the server\'s bound for them; a real client still gets in; the memory comes back', async () => {
  const server = await startServer(['--head-memory-mb', '1']);
  const attackers = [];
  try {
    // 40 connections from 4 addresses, each sending 60 KB of headers and never their end: 2.4 MB wanted.
    for (let i = 0; i < 40; i++) {
      const c = await connect(server.port, `127.0.2.${1 + (i % 4)}`);
      c.socket.write(`GET / HTTP/1.1\r\nHost: x\r\nX-Pad: ${'a'.repeat(60000)}`);
      attackers.push(c);
    }
    const value = (body, name) => Number(new RegExp(`^${name} (\\d+)$`, 'm').exec(body)[1]);
    assert.ok(await until(() => attackers.filter((c) => c.closed).length > 0, 5000), 'no head was refused');
    const refused = attackers.filter((c) => c.closed);
    assert.match(refused[0].text, /^HTTP\/1\.1 503 [^]*Retry-After: 5[^]*Error: The server is too busy to read this request; try again in a moment\.\n$/);
    const during = (await curl([server.url + '/metrics'])).body;
    assert.ok(value(during, 'tackshare_unfinished_head_bytes') <= (1 << 20) + 40 * 4096, during);
    assert.ok(value(during, 'tackshare_refused_connections_total\\{limit="head_memory"\\}') > 0);
    assert.equal((await curl(['--max-time', '5', server.url + '/'])).status, 200);
    for (const c of attackers) c.socket.destroy();
    await sleep(300);
    assert.equal(value((await curl([server.url + '/metrics'])).body, 'tackshare_unfinished_head_bytes'), 0);
  } finally {
    for (const c of attackers) c.socket.destroy();
    await server.stop();
  }
});
