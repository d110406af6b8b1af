// The sharing server's store over real HTTP: one server per data folder and port, a damaged database refused
// at start and mended by --check and --repair, download names, and a full disk answered 507 every time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, openSync, readFileSync, readdirSync, rmSync, truncateSync, unlinkSync, writeSync } from 'node:fs';
import path from 'node:path';
import { startServer, runTackshare, makeMp3, curl, tempDir, UPLOAD_PATH, SHARE_PATH } from './tackshare.mjs';

let work;
let mp3;

before(async () => {
  work = tempDir('tackshare-store-');
  mp3 = await makeMp3(work, 1);
});

after(() => rmSync(work, { recursive: true, force: true }));

async function upload(url, title = 'Tune') {
  const r = await curl(['--form-string', `title=${title}`, '-F', `file=@${mp3};type=audio/mpeg`, url + UPLOAD_PATH]);
  return { status: r.status, body: r.body, name: r.body.startsWith('OK') ? r.body.slice(2).trim() : null };
}

test('a second server on the same data folder or the same port is refused and disturbs nothing', async () => {
  const server = await startServer();
  try {
    const first = await upload(server.url);
    assert.equal(first.status, 200, first.body);

    const sameFolder = await runTackshare(['--host', '127.0.0.1', '--port', '0', '--data', server.dataDir]);
    assert.equal(sameFolder.code, 1, sameFolder.output);
    assert.match(sameFolder.output, new RegExp(`another tackshare \\(process ${server.pid}\\) is already using`));

    const otherData = tempDir('tackshare-data-');
    const samePort = await runTackshare(['--host', '127.0.0.1', '--port', String(server.port), '--data', otherData]);
    rmSync(otherData, { recursive: true, force: true });
    assert.equal(samePort.code, 1, samePort.output);
    assert.match(samePort.output, /cannot listen on 127\.0\.0\.1 port \d+: the port is taken/);

    // The first server goes on as before, with its file where it was.
    assert.deepEqual(readdirSync(path.join(server.dataDir, 'media')), [`${first.name}.mp3`]);
    for (let i = 0; i < 5; ++i) assert.equal((await upload(server.url)).status, 200);
    assert.equal((await curl([`${server.url}${SHARE_PATH}?audio=${first.name}`])).status, 200);
  } finally {
    await server.stop();
  }
});

test('a damaged or emptied database stops the start with every recording kept; --repair mends it', async () => {
  const dataDir = tempDir('tackshare-data-');
  try {
    let server = await startServer([], { dataDir });
    const names = [];
    for (let i = 0; i < 3; ++i) names.push((await upload(server.url, `Tune ${i}`)).name);
    assert.equal(await server.stop(), 0);
    const db = path.join(dataDir, 'tackshare.sqlite3');

    for (const damage of ['garbage', 'empty']) {
      if (damage === 'garbage') {
        const fd = openSync(db, 'r+');
        writeSync(fd, Buffer.alloc(4096, 0x5a), 0, 4096, 0);
        closeSync(fd);
      } else {
        truncateSync(db, 0);
      }
      const before = readFileSync(db);
      const start = await runTackshare(['--host', '127.0.0.1', '--port', '0', '--data', dataDir]);
      assert.equal(start.code, 1, start.output);
      assert.match(start.output, /--repair/);
      assert.deepEqual(readFileSync(db), before, `${damage}: the start changed the database`);
      assert.equal(readdirSync(path.join(dataDir, 'media')).length, 3);

      const check = await runTackshare(['--data', dataDir, '--check']);
      assert.equal(check.code, 1, check.output);
      const repair = await runTackshare(['--data', dataDir, '--repair']);
      assert.equal(repair.code, 0, repair.output);
      // Garbage over the first page leaves the table's own pages, read one by one: the titles stay.
      assert.match(repair.output, damage === 'garbage' ? /3 records read from the file's pages/ : /3 files without a record recorded again/);
      const again = await runTackshare(['--data', dataDir, '--check']);
      assert.equal(again.code, 0, again.output);

      server = await startServer([], { dataDir });
      for (const name of names) {
        const page = await curl([`${server.url}${SHARE_PATH}?audio=${name}`]);
        assert.equal(page.status, 200, `${damage}: ${name}`);
        assert.match(page.body, damage === 'garbage' ? /<h1><bdi>Tune \d<\/bdi><\/h1>/ : /Recovered recording/);
      }
      assert.equal(await server.stop(), 0);
    }
    assert.equal(readdirSync(dataDir).filter((f) => f.includes('.damaged-')).length, 2);
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});

test('the saved file keeps the title\'s letters, with an ASCII name beside them', async () => {
  const server = await startServer();
  try {
    const { name } = await upload(server.url, 'Café à l\'été');
    const head = await curl(['-D', '-', '-o', '/dev/null', `${server.url}/media/${name}.mp3`]);
    assert.match(head.body, /content-disposition: inline; filename="Caf_ _ l__t_\.mp3"; filename\*=UTF-8''Caf%C3%A9%20%C3%A0%20l_%C3%A9t%C3%A9\.mp3\r\n/i);
    const page = await curl([`${server.url}${SHARE_PATH}?audio=${name}`]);
    assert.match(Buffer.from(page.body, 'latin1').toString('utf8'), /download="Café à l_été\.mp3"/);
  } finally {
    await server.stop();
  }
});

test('uploads are refused with 507 below the low-water mark and leave nothing behind', async () => {
  const server = await startServer(['--min-free-mb', '1073741824']);
  try {
    const r = await upload(server.url);
    assert.equal(r.status, 507, r.body);
    assert.match(r.body, /^Error: The server has no room for this recording/);
    assert.deepEqual(readdirSync(path.join(server.dataDir, 'media')), []);
    assert.deepEqual(readdirSync(path.join(server.dataDir, 'tmp', 'main')), []);
  } finally {
    await server.stop();
  }
});

function canMountPrivately() {
  try {
    execFileSync('unshare', ['-rm', 'sh', '-c', 'mount -t tmpfs -o size=1m tmpfs /mnt'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** Fills the file system of `dir` to the last byte; returns the filler's path. */
function fill(dir) {
  const filler = path.join(dir, 'filler');
  const fd = openSync(filler, 'w');
  for (const size of [1 << 20, 64 << 10, 4 << 10, 512, 1]) {
    const chunk = Buffer.alloc(size, 1);
    try {
      for (;;) writeSync(fd, chunk);
    } catch (e) {
      if (e.code !== 'ENOSPC') throw e;
    }
  }
  closeSync(fd);
  return filler;
}

test('a full disk is 507 every time, the database insert included, and loses no stored recording',
  { skip: !canMountPrivately() && 'no private mounts here (unshare -rm)' }, async () => {
    // The records and the files each on a small file system of their own, mounted in the server's own
    // namespace; the test reaches them through /proc/PID/root.
    const dataDir = tempDir('tackshare-data-');
    const storage = tempDir('tackshare-storage-');
    const mount = 'mount -t tmpfs -o size=4m tmpfs "$0" && mount -t tmpfs -o size=4m tmpfs "$1" && shift && exec "$@"';
    const server = await startServer(['--storage', storage, '--min-free-mb', '0'],
      { dataDir, command: ['unshare', '-rm', 'sh', '-c', mount, dataDir, storage] });
    const inside = (p) => path.join(`/proc/${server.pid}/root`, p);
    try {
      const kept = [await upload(server.url, 'before')];
      assert.equal(kept[0].status, 200, kept[0].body);

      for (const full of [dataDir, storage]) {
        const filler = fill(inside(full));
        for (let i = 0; i < 3; ++i) {
          const r = await upload(server.url, 'no room');
          assert.equal(r.status, 507, `${full === dataDir ? 'records' : 'files'} full: ${r.body}`);
        }
        assert.equal(readdirSync(inside(path.join(storage, 'media'))).length, kept.length);
        unlinkSync(filler);
        const after = await upload(server.url, 'after');
        assert.equal(after.status, 200, after.body);
        kept.push(after);
      }
      const original = readFileSync(mp3);
      for (const { name } of kept) {
        assert.equal((await curl([`${server.url}${SHARE_PATH}?audio=${name}`])).status, 200);
        const file = await curl([`${server.url}/media/${name}.mp3`]);
        assert.ok(Buffer.from(file.body, 'latin1').equals(original), name);
      }
    } finally {
      await server.stop();
      rmSync(dataDir, { recursive: true, force: true });
      rmSync(storage, { recursive: true, force: true });
    }
  });

test('kill -9 in the middle of uploads loses no acknowledged one, and the next start is not locked out', async () => {
  const dataDir = tempDir('tackshare-data-');
  // The test is one client address uploading 8 at a time.
  const unlimited = ['--uploads-per-minute', '0', '--uploads-per-address', '64'];
  try {
    const server = await startServer(unlimited, { dataDir });
    const acknowledged = [];
    let killed = false;
    let next = 0;
    await Promise.all(Array.from({ length: 8 }, async () => {
      while (next < 60 && !killed) {
        const i = next++;
        // An upload cut off by the kill gets no answer at all: not acknowledged, so free to be lost.
        const r = await upload(server.url, `Tune ${i}`).catch(() => ({ status: 0 }));
        if (r.status === 200) acknowledged.push(r.name);
        if (acknowledged.length === 20 && !killed) {
          killed = true;
          await server.kill();
        }
      }
    }));
    assert.ok(acknowledged.length >= 20);

    const again = await startServer(unlimited, { dataDir });
    try {
      const original = readFileSync(mp3);
      for (const name of acknowledged) {
        assert.equal((await curl([`${again.url}${SHARE_PATH}?audio=${name}`])).status, 200, name);
        const file = await curl([`${again.url}/media/${name}.mp3`]);
        assert.ok(Buffer.from(file.body, 'latin1').equals(original), name);
      }
      assert.deepEqual(readdirSync(path.join(dataDir, 'tmp', 'main')), []);
    } finally {
      assert.equal(await again.stop(), 0);
    }
    const check = await runTackshare(['--data', dataDir, '--check']);
    assert.equal(check.code, 0, check.output);
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});
