// The sharing server over real HTTP on loopback: uploads with curl and with a Qt-style form, the share page,
// the media file with ranges, and the refusals of bad input, path tricks and slow clients.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  startServer, makeMp3, curl, post, rawRequest, multipart, tempDir, UPLOAD_PATH, SHARE_PATH,
} from './tackshare.mjs';

const NAME = /^[0-9A-Za-z]{12}$/;
let server;
let work;
let mp3;

before(async () => {
  work = tempDir('tackshare-http-');
  mp3 = await makeMp3(work, 1.5);
  // A small cap keeps the oversize case quick; slow clients are dropped after 1 s of silence or 3 s in all.
  server = await startServer(['--max-upload-mb', '1', '--read-timeout', '1', '--upload-timeout', '3',
    '--uploads-per-minute', '0']);
});

after(async () => {
  const code = await server.stop();
  assert.equal(code, 0, `tackshare did not stop cleanly:\n${server.log()}`);
  assert.match(server.log(), /tackshare: stopped/);
  rmSync(work, { recursive: true, force: true });
});

function storedFiles() {
  return {
    media: readdirSync(path.join(server.dataDir, 'media')),
    tmp: readdirSync(path.join(server.dataDir, 'tmp', 'main')),
  };
}

async function upload(title, file) {
  return curl(['--form-string', `title=${title}`, '-F', `file=@${file};type=audio/mpeg`, server.url + UPLOAD_PATH]);
}

test('the home page answers 200', async () => {
  const r = await curl([server.url + '/']);
  assert.equal(r.status, 200);
  assert.match(r.body, /<title>TackPiano sharing<\/title>/);
});

test('curl uploads an MP3; the share page and the file serve it', async () => {
  const title = 'Evening <b>tune</b> & "friends"';
  const r = await upload(title, mp3);
  assert.equal(r.status, 200);
  assert.ok(r.body.startsWith('OK'), r.body);
  const name = r.body.slice(2).trim();
  assert.match(name, NAME);

  const page = await curl(['-D', '-', `${server.url}${SHARE_PATH}?audio=${name}`]);
  assert.equal(page.status, 200);
  assert.ok(page.body.includes('<h1><bdi>Evening &lt;b&gt;tune&lt;/b&gt; &amp; &quot;friends&quot;</bdi></h1>'), page.body);
  assert.ok(!page.body.includes('<b>tune'));
  assert.ok(page.body.includes(`<audio controls preload="metadata" src="/media/${name}.mp3">`));
  assert.ok(page.body.includes(`href="/media/${name}.mp3" download=`));
  const today = new Date().toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
  assert.ok(page.body.includes(today), `no date "${today}" on the page`);
  assert.match(page.body, /Content-Security-Policy: default-src 'none'/i);

  const original = readFileSync(mp3);
  const whole = await curl(['-D', '-', '-o', path.join(work, 'back.mp3'), `${server.url}/media/${name}.mp3`]);
  assert.equal(whole.status, 200);
  assert.match(whole.body, /Content-Type: audio\/mpeg/i);
  assert.match(whole.body, /X-Content-Type-Options: nosniff/i);
  assert.match(whole.body, /Accept-Ranges: bytes/i);
  assert.ok(readFileSync(path.join(work, 'back.mp3')).equals(original));
  assert.ok(readFileSync(path.join(server.dataDir, 'media', `${name}.mp3`)).equals(original));

  const part = await curl(['-D', '-', '-o', path.join(work, 'part.bin'), '-H', 'Range: bytes=100-1099',
    `${server.url}/media/${name}.mp3`]);
  assert.equal(part.status, 206);
  assert.match(part.body, new RegExp(`Content-Range: bytes 100-1099/${original.length}`, 'i'));
  assert.ok(readFileSync(path.join(work, 'part.bin')).equals(original.subarray(100, 1100)));

  const tail = await curl(['-D', '-', '-o', path.join(work, 'tail.bin'), '-H', 'Range: bytes=-10',
    `${server.url}/media/${name}.mp3`]);
  assert.equal(tail.status, 206);
  assert.ok(readFileSync(path.join(work, 'tail.bin')).equals(original.subarray(original.length - 10)));

  const beyond = await curl(['-D', '-', '-H', `Range: bytes=${original.length}-`, `${server.url}/media/${name}.mp3`]);
  assert.equal(beyond.status, 416);
  assert.match(beyond.body, new RegExp(`Content-Range: bytes \\*/${original.length}`, 'i'));

  assert.match(server.log(), /"POST \/dorovizeZirud\/tackupload\.cfm" 200/);
  assert.match(server.log(), new RegExp(`"GET /media/${name}\\.mp3" 206`));
});

test('a form as Qt sends it (quoted boundary, title first, octet-stream file part) is stored', async () => {
  const boundary = 'boundary_.oOo._MTM3NjQ2Mzk1+OTk=/ODIxNTI4MjA=';
  const body = multipart(boundary, [
    { name: 'title', data: 'Préparé ♪' },
    { name: 'Filedata', filename: 'Préparé ♪.mp3', type: 'application/octet-stream', data: readFileSync(mp3) },
  ]);
  const r = await post(server.port, UPLOAD_PATH, `multipart/form-data; boundary="${boundary}"`, body);
  assert.equal(r.status, 200, r.body);
  assert.match(r.body, /^OK[0-9A-Za-z]{12}$/);
  const page = await curl([`${server.url}${SHARE_PATH}?audio=${r.body.slice(2)}`]);
  assert.ok(Buffer.from(page.body, 'latin1').toString('utf8').includes('<h1><bdi>Préparé ♪</bdi></h1>'));
});

test('bad uploads are refused with an error and leave no file behind', async () => {
  const before = storedFiles().media.length;
  const notMp3 = path.join(work, 'notes.mp3');
  writeFileSync(notMp3, 'RIFF....WAVEfmt this is not an MP3 at all, whatever its name says'.repeat(20));
  const big = path.join(work, 'big.mp3');
  const frame = Buffer.concat([Buffer.from([0xFF, 0xFB, 0x90, 0x00]), Buffer.alloc(413)]);
  writeFileSync(big, Buffer.concat(Array(3000).fill(frame))); // 1.2 MB of valid frames, over the 1 MB cap
  const form = (parts) => multipart('XyZ', parts);
  const mp3Bytes = readFileSync(mp3);
  const cases = [
    ['no file part', () => curl(['--form-string', 'title=alone', server.url + UPLOAD_PATH]), 400],
    ['a file that is not MP3, sent as audio/mpeg', () => upload('fake', notMp3), 415],
    ['a real MP3 with a program appended', () => {
      const tail = path.join(work, 'tail.mp3');
      writeFileSync(tail, Buffer.concat([mp3Bytes, Buffer.from('\x7fELF\x02\x01\x01\x00', 'latin1'), Buffer.alloc(4000, 7)]));
      return upload('tail', tail);
    }, 415],
    ['an empty file', () => {
      writeFileSync(path.join(work, 'empty.mp3'), '');
      return upload('empty', path.join(work, 'empty.mp3'));
    }, 415],
    ['an oversize file', () => upload('big', big), 413],
    ['an oversize file sent without waiting for 100-continue', () => {
      const body = multipart('XyZ', [{ name: 'title', data: 'big' },
        { name: 'file', filename: 'big.mp3', data: readFileSync(big) }]);
      return post(server.port, UPLOAD_PATH, 'multipart/form-data; boundary=XyZ', body);
    }, 413],
    ['a title that is too long', () => upload('t'.repeat(256), mp3), 400],
    ['a title with control characters', () => upload('two\nlines', mp3), 400],
    ['no title', () => curl(['-F', `file=@${mp3}`, server.url + UPLOAD_PATH]), 400],
    ['two files', () => curl(['--form-string', 'title=x', '-F', `a=@${mp3}`, '-F', `b=@${mp3}`,
      server.url + UPLOAD_PATH]), 400],
    ['not a multipart body', () => post(server.port, UPLOAD_PATH, 'application/octet-stream', mp3Bytes), 400],
    ['a multipart type without boundary', () => post(server.port, UPLOAD_PATH, 'multipart/form-data',
      form([{ name: 'file', filename: 'a.mp3', data: mp3Bytes }])), 400],
    ['a body cut before its closing boundary', () => post(server.port, UPLOAD_PATH,
      'multipart/form-data; boundary=XyZ',
      form([{ name: 'title', data: 't' }, { name: 'file', filename: 'a.mp3', data: mp3Bytes }]).subarray(0, 5000)),
    400],
    ['a body with the wrong boundary', () => post(server.port, UPLOAD_PATH, 'multipart/form-data; boundary=Other',
      form([{ name: 'title', data: 't' }, { name: 'file', filename: 'a.mp3', data: mp3Bytes }])), 400],
    ['a part without headers', () => post(server.port, UPLOAD_PATH, 'multipart/form-data; boundary=XyZ',
      Buffer.from('--XyZ\r\n\r\nhello\r\n--XyZ--\r\n')), 400],
    ['garbage', () => post(server.port, UPLOAD_PATH, 'multipart/form-data; boundary=XyZ',
      Buffer.from('\x00\xff garbage --XyZ-- \r\n\r\n'.repeat(400), 'latin1')), 400],
    ['a compressed body', () => post(server.port, UPLOAD_PATH, 'multipart/form-data; boundary=XyZ',
      Buffer.from('x'), 'Content-Encoding: gzip\r\n'), 415],
  ];
  for (const [what, send, status] of cases) {
    const r = await send();
    assert.equal(r.status, status, `${what}: ${r.body}`);
    assert.ok(!r.body.startsWith('OK'), `${what}: ${r.body}`);
    assert.match(r.body, /^Error: \S/, what);
  }
  const after = storedFiles();
  assert.equal(after.media.length, before, 'a refused upload left a file in media/');
  assert.deepEqual(after.tmp, [], 'a refused upload left a temporary file');
  const home = await curl([server.url + '/']);
  assert.equal(home.status, 200);
});

test('names it never gave out are a friendly 404, and no path comes from the request', async () => {
  const r = await upload('known', mp3);
  const name = r.body.slice(2);
  for (const audio of ['', '..', '../tackshare.sqlite3', '..%2Ftackshare.sqlite3', `${name}/..`, 'a/b',
    '%2e%2e%2fmedia', 'AAAAAAAAAAAA', `${name}.mp3`, `${name}x`, `${name}&audio=AAAAAAAAAAAA`]) {
    const page = await curl([`${server.url}${SHARE_PATH}?audio=${audio}`]);
    assert.equal(page.status, 404, audio);
    assert.match(page.body, /This recording is not here/, audio);
  }
  for (const p of ['/media/../tackshare.sqlite3', '/media/%2e%2e/tackshare.sqlite3', '/media/..%2Ftackshare.sqlite3',
    '/media/AAAAAAAAAAAA.mp3', `/media/${name}`, `/media/${name}.mp3/..`, `/media/${name}.MP3`, '/tackshare.sqlite3',
    '/media/', '/tmp/', `/media/%2F${name}.mp3`, `/media/${name}%00.mp3`]) {
    const res = await curl(['--path-as-is', server.url + p]);
    assert.equal(res.status, 404, p);
    assert.ok(!res.body.includes('SQLite format'), p);
  }
});

/**
 * Opens an upload and then stalls: 'silence' sends the headers and the start of the body, then nothing;
 * 'trickle' goes on sending a byte every 200 ms; 'slow headers' sends a header line every 200 ms for ever.
 */
function slowUpload(afterStart) {
  return new Promise((resolve) => {
    const socket = net.connect(server.port, '127.0.0.1');
    const started = Date.now();
    let answer = '';
    let trickle;
    const done = () => {
      clearInterval(trickle);
      clearTimeout(cap);
      socket.destroy();
      resolve({ ms: Date.now() - started, answer });
    };
    const cap = setTimeout(done, 15000);
    cap.unref();
    socket.on('data', (d) => { answer += d; });
    socket.on('close', done);
    socket.on('error', () => {});
    if (afterStart === 'slow headers') {
      socket.write(`POST ${UPLOAD_PATH} HTTP/1.1\r\n`);
      let n = 0;
      trickle = setInterval(() => socket.write(`X-Header-${n++}: still coming\r\n`), 200);
      return;
    }
    socket.write(`POST ${UPLOAD_PATH} HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n` +
      'Content-Length: 100000\r\n\r\n--XyZ\r\nContent-Disposition: form-data; name="file"; filename="a.mp3"\r\n\r\n');
    if (afterStart === 'trickle') trickle = setInterval(() => socket.write('\xff'), 200);
  });
}

test('a client that sends its body slowly and never finishes is dropped; the server stays responsive', async () => {
  const stalled = slowUpload('silence');
  const trickling = slowUpload('trickle');
  const slowHeaders = slowUpload('slow headers');
  // While both hold a connection, others are served at once.
  for (let i = 0; i < 5; i++) {
    const home = await curl(['--max-time', '2', server.url + '/']);
    assert.equal(home.status, 200);
  }
  const s = await stalled;
  const t = await trickling;
  const h = await slowHeaders;
  assert.ok(s.ms < 5000, `a silent client was held for ${s.ms} ms`);
  assert.ok(h.ms < 5000, `a client sending its headers slowly was held for ${h.ms} ms`);
  assert.ok(!h.answer.includes('200 OK'));
  assert.ok(t.ms >= 2500 && t.ms < 8000, `a trickling client was held for ${t.ms} ms`);
  assert.match(s.answer, /^HTTP\/1\.1 408/);
  assert.match(t.answer, /^HTTP\/1\.1 408/);
  assert.deepEqual(storedFiles().tmp, [], 'a dropped upload left a temporary file');
  const home = await curl([server.url + '/']);
  assert.equal(home.status, 200);
});

test('requests with endless headers or an unwanted body are cut off', async () => {
  const flood = `GET / HTTP/1.1\r\nHost: x\r\n${'X-Filler: yes\r\n'.repeat(6000)}\r\n`;
  const r = await rawRequest(server.port, Buffer.from(flood), { timeoutMs: 5000 });
  assert.ok(r.closedByServer, 'the server kept reading headers');
  assert.ok(r.status === 0 || r.status >= 400, r.head);
  const big = Buffer.alloc(200000, 'x');
  const other = await post(server.port, SHARE_PATH, 'application/octet-stream', big);
  assert.ok(other.status >= 400 && other.closedByServer, other.head);
  const home = await curl([server.url + '/']);
  assert.equal(home.status, 200);
});

test('malformed framing is refused at once with 400; odd versions, long addresses and ranges as HTTP says', async () => {
  const long = 'a'.repeat(9000);
  const cases = [
    ['two different Content-Lengths', 'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello', 400],
    ['a repeated Content-Length', 'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello', 400],
    ['a Content-Length that is no number', 'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n', 400],
    ['a negative Content-Length', 'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n', 400],
    ['a Content-Length list', 'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5, 5\r\n\r\nhello', 400],
    ['Transfer-Encoding with Content-Length', `POST ${UPLOAD_PATH} HTTP/1.1\r\nHost: x\r\n` +
      'Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n', 400],
    ['a Transfer-Encoding other than chunked', 'GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n', 400],
    ['a folded header', 'GET / HTTP/1.1\r\nHost: x\r\nX-A: one\r\n two\r\n\r\n', 400],
    ['a folded header with a tab', 'GET / HTTP/1.1\r\nHost: x\r\nX-A: one\r\n\ttwo\r\n\r\n', 400],
    ['lines ending in LF alone', 'GET / HTTP/1.1\nHost: x\n\n', 400],
    ['no Host in HTTP/1.1', 'GET / HTTP/1.1\r\n\r\n', 400],
    ['two Hosts', 'GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n', 400],
    ['an absolute address', 'GET http://x/ HTTP/1.1\r\nHost: x\r\n\r\n', 400],
    ['HTTP/2.0 spoken as text', 'GET / HTTP/2.0\r\nHost: x\r\n\r\n', 505],
    ['an unknown expectation', 'GET / HTTP/1.1\r\nHost: x\r\nExpect: tea\r\n\r\n', 417],
    ['a too-long address', `GET /${long} HTTP/1.1\r\nHost: x\r\n\r\n`, 414],
    ['a too-long address still coming', `GET /${long}`, 414],
    ['a too-long query', `GET ${SHARE_PATH}?audio=${long} HTTP/1.1\r\nHost: x\r\n\r\n`, 414],
    ['an unknown method', 'BREW / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 405],
    ['HTTP/1.0 without Host', 'GET / HTTP/1.0\r\n\r\n', 200],
  ];
  for (const [what, bytes, status] of cases) {
    const started = Date.now();
    const r = await rawRequest(server.port, Buffer.from(bytes, 'latin1'), { timeoutMs: 3000 });
    assert.equal(r.status, status, `${what}: ${r.head}`);
    assert.ok(Date.now() - started < 700, `${what}: answered after ${Date.now() - started} ms`);
    if (status >= 400) assert.ok(r.closedByServer, `${what}: the connection stayed open`);
  }
  const home = await curl([server.url + '/']);
  assert.equal(home.status, 200);
});

test('a Range the file cannot be read by is ignored and the whole file sent', async () => {
  const r = await upload('ranges', mp3);
  const url = `${server.url}/media/${r.body.slice(2)}.mp3`;
  const size = readFileSync(mp3).length;
  for (const range of ['bytes=abc', 'bytes=5-2', 'bytes=0-1,5-6', 'lines=0-5', 'bytes=-', 'bytes=--5', 'bytes 0-5']) {
    const res = await curl(['-D', '-', '-o', '/dev/null', '-H', `Range: ${range}`, url]);
    assert.equal(res.status, 200, range);
    assert.match(res.body, new RegExp(`Content-Length: ${size}`, 'i'), range);
    assert.doesNotMatch(res.body, /Content-Range/i, range);
  }
});

test('connections stay open between requests, pipelined requests are answered in order', async () => {
  const socket = net.connect(server.port, '127.0.0.1');
  await new Promise((resolve) => socket.once('connect', resolve));
  let text = '';
  socket.on('data', (d) => { text += d.toString('latin1'); });
  const get = (p) => `GET ${p} HTTP/1.1\r\nHost: x\r\n\r\n`;
  socket.write(get('/') + get('/nothing-here') + get('/'));
  const deadline = Date.now() + 3000;
  while ((text.match(/HTTP\/1\.1 \d{3}/g) || []).length < 3 && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.deepEqual(text.match(/HTTP\/1\.1 \d{3}/g), ['HTTP/1.1 200', 'HTTP/1.1 404', 'HTTP/1.1 200']);
  assert.doesNotMatch(text, /Connection: close/i);
  // The same connection serves again after a pause, and is closed when the client asks.
  socket.write(`GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
  const closed = await new Promise((resolve) => {
    socket.once('end', () => resolve(true));
    setTimeout(() => resolve(false), 3000);
  });
  assert.ok(closed, 'the server did not close on Connection: close');
  assert.equal((text.match(/HTTP\/1\.1 200/g) || []).length, 3);
  assert.match(text, /Connection: close/i);
  socket.destroy();
});
