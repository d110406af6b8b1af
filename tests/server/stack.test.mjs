// The whole stack on loopback, as deploy/ describes it: a real PostgreSQL, three tackshare instances over
// one shared media folder, nginx in front with TLS. 500 uploads through nginx, every page and file read
// back through nginx and through each instance; one instance killed with -9 midway, and PostgreSQL
// restarted: uploads during the outage get a clear 503, and nothing acknowledged is lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { startServer, runTackshare, makeMp3, multipart, tempDir, UPLOAD_PATH, SHARE_PATH } from './tackshare.mjs';
import { startPostgres, startNginx, selfSignedCertificate, httpsRequest } from './stack.mjs';

const UPLOADS = 500;
const CLIENTS = 16;

/** Runs `work(i)` for i in [from, to) with `CLIENTS` at a time. */
async function inParallel(from, to, work) {
  let next = from;
  await Promise.all(Array.from({ length: CLIENTS }, async () => {
    while (next < to) await work(next++);
  }));
}

test('500 uploads through nginx over three instances and PostgreSQL survive a killed instance and a database restart',
  { timeout: 240000 }, async () => {
    const work = tempDir('tackshare-stack-');
    const storage = tempDir('tackshare-storage-');
    const play = tempDir('tackshare-play-');
    const cleanups = [() => rmSync(work, { recursive: true, force: true }),
      () => rmSync(storage, { recursive: true, force: true }), () => rmSync(play, { recursive: true, force: true })];
    try {
      const pg = await startPostgres();
      cleanups.unshift(() => pg.destroy());
      const { cert, key } = await selfSignedCertificate(work);
      const ca = readFileSync(cert);

      const instances = [];
      for (let i = 0; i < 3; ++i) {
        const dataDir = path.join(work, `instance${i}`);
        const server = await startServer(['--database', 'postgres', '--postgres', pg.conninfo, '--pool', '4',
          '--storage', storage, '--instance', `i${i}`, '--trusted-proxy', '127.0.0.1',
          // Every client of the test has one address; the per-address limits would throttle the test itself.
          '--requests-per-second', '0', '--uploads-per-minute', '0', '--uploads-per-address', '64',
          '--max-connections-per-address', '1000', '--grace-period', '2'], { dataDir, env: { PGPASSWORD: pg.password } });
        instances.push(server);
        cleanups.unshift(() => server.stop().catch(() => {}));
      }
      assert.doesNotMatch(instances[0].log(), new RegExp(pg.password), 'the password reached the log');
      writeFileSync(path.join(play, 'index.html'), '<!doctype html><title>Play</title>');
      writeFileSync(path.join(play, 'app.0123456789abcdef.js'), 'export {};');
      const nginx = await startNginx({ instances: instances.map((s) => s.port), storage, play, cert, key });
      cleanups.unshift(() => nginx.stop());
      const agent = new https.Agent({ keepAlive: true, maxSockets: CLIENTS, ca });
      const plainAgent = new http.Agent({ keepAlive: true, maxSockets: CLIENTS });

      // The web instrument straight from its folder, under the same policy and cache rules as tackshare's.
      for (const [file, cache, type] of [['', 'no-cache', 'text/html'],
        ['app.0123456789abcdef.js', 'public, max-age=31536000, immutable', 'text/javascript']]) {
        const r = await httpsRequest(`${nginx.url}/play/${file}`, { agent });
        assert.equal(r.status, 200, file);
        assert.equal(r.headers['cache-control'], cache, file);
        assert.match(r.headers['content-type'], new RegExp(`^${type}`), file);
        assert.match(r.headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'/, file);
      }

      const mp3s = [];
      for (const seconds of [0.5, 1, 1.5]) mp3s.push(readFileSync(await makeMp3(work, seconds, `${seconds}.mp3`)));
      const stored = new Map(); // name -> { title, bytes }
      const upload = async (i) => {
        const title = `Stack tune ${i} é`;
        const bytes = mp3s[i % mp3s.length];
        const body = multipart('StackBoundary', [{ name: 'title', data: title },
          { name: 'Filedata', filename: 'tune.mp3', type: 'application/octet-stream', data: bytes }]);
        const r = await httpsRequest(nginx.url + UPLOAD_PATH, { method: 'POST', agent, body,
          headers: { 'Content-Type': 'multipart/form-data; boundary=StackBoundary', 'Content-Length': body.length } });
        const text = r.body.toString('utf8');
        if (r.status === 200) {
          assert.match(text, /^OK[0-9A-Za-z]{12}$/);
          stored.set(text.slice(2), { title, bytes });
        }
        return { status: r.status, text };
      };
      // As the app would: an upload that got no "OK" is tried again; only an "OK" counts as stored.
      const failures = [];
      const uploadUntilStored = async (i) => {
        for (let attempt = 0; attempt < 5; ++attempt) {
          const r = await upload(i);
          if (r.status === 200) return;
          failures.push(`${i}: ${r.status} ${r.text.trim()}`);
        }
        assert.fail(`upload ${i} never got through: ${failures.slice(-5).join('; ')}`);
      };

      const started = Date.now();
      await inParallel(0, 250, uploadUntilStored);
      assert.deepEqual(failures, [], 'uploads failed before anything went wrong');

      // One instance killed in the middle of a burst; the other two go on.
      let killed = false;
      await inParallel(250, 400, async (i) => {
        if (i === 270 && !killed) {
          killed = true;
          await instances[1].kill();
        }
        await uploadUntilStored(i);
      });
      const live = [instances[0], instances[2]];

      // PostgreSQL away: uploads are refused with 503 and a clear text, and pages too; nothing is kept.
      await pg.stop();
      const filesBefore = readdirSync(path.join(storage, 'media')).length;
      for (let i = 0; i < 6; ++i) {
        const r = await upload(10000 + i);
        assert.equal(r.status, 503, r.text);
        assert.match(r.text, /^Error: The server cannot store recordings right now; try again shortly/);
      }
      const someName = stored.keys().next().value;
      const away = await httpsRequest(`${nginx.url}${SHARE_PATH}?audio=${someName}`, { agent });
      assert.equal(away.status, 503);
      const sick = await httpsRequest(`${instances[0].url}/healthz`, { agent: plainAgent });
      assert.equal(sick.status, 503);
      assert.match(sick.body.toString('utf8'), /^Error: Unhealthy: [^\n\t]+\n$/, 'the reason is not one line');
      assert.equal(readdirSync(path.join(storage, 'media')).length, filesBefore, 'a refused upload left its file');
      await pg.start();
      // Once more with no request in between: back at once on every instance, whose pooled connections from
      // before the restart are all broken. (Pages the instances looked up a moment ago they answer from
      // memory, so the pages checked after the restart are others.)
      const names = [...stored.keys()];
      await Promise.all(names.slice(0, 8).flatMap((name) => [instances[0], instances[2]].map((instance) =>
        httpsRequest(`${instance.url}${SHARE_PATH}?audio=${name}`, { agent: plainAgent }))));
      await pg.stop();
      await pg.start();
      for (const [k, instance] of [instances[0], instances[2]].entries()) {
        for (const name of names.slice(8 + 8 * k, 16 + 8 * k)) {
          const page = await httpsRequest(`${instance.url}${SHARE_PATH}?audio=${name}`, { agent: plainAgent });
          assert.equal(page.status, 200, `port ${instance.port} after the restart: ${page.body}`);
        }
      }
      const failuresBefore = failures.length;
      await inParallel(400, UPLOADS, uploadUntilStored);
      assert.deepEqual(failures.slice(failuresBefore), [], 'uploads failed after PostgreSQL was back');
      const seconds = (Date.now() - started) / 1000;

      assert.equal(stored.size, UPLOADS);
      // Every acknowledged recording, through nginx (the file from the shared folder, with ranges) and
      // through each instance still running.
      const allNames = [...stored.keys()];
      await inParallel(0, allNames.length, async (k) => {
        const name = allNames[k];
        const { title, bytes } = stored.get(name);
        const page = await httpsRequest(`${nginx.url}${SHARE_PATH}?audio=${name}`, { agent });
        assert.equal(page.status, 200, name);
        assert.ok(page.body.toString('utf8').includes(`<h1><bdi>${title}</bdi></h1>`), name);
        const file = await httpsRequest(`${nginx.url}/media/${name}.mp3`, { agent });
        assert.equal(file.status, 200, name);
        assert.ok(file.body.equals(bytes), `${name}: the file differs`);
        if (k % 25 === 0) {
          const part = await httpsRequest(`${nginx.url}/media/${name}.mp3`, { agent, headers: { Range: 'bytes=100-199' } });
          assert.equal(part.status, 206);
          assert.ok(part.body.equals(bytes.subarray(100, 200)));
        }
        const direct = live[k % live.length];
        const directPage = await httpsRequest(`${direct.url}${SHARE_PATH}?audio=${name}`, { agent: plainAgent });
        assert.equal(directPage.status, 200, `${name} through port ${direct.port}`);
        const directFile = await httpsRequest(`${direct.url}/media/${name}.mp3`, { agent: plainAgent });
        assert.ok(directFile.body.equals(bytes), `${name} through port ${direct.port}`);
      });
      // Nothing of the finished uploads is left in the live instances' own temporary folders.
      for (const i of [0, 2]) assert.deepEqual(readdirSync(path.join(storage, 'tmp', `i${i}`)), []);
      // More files than acknowledged uploads only where the killed instance stored one and died before it
      // answered (then nginx or the client sent it again): never acknowledged, so not a loss; the check
      // names them, and they are left for an explicit reconciliation.
      const files = readdirSync(path.join(storage, 'media')).length;
      assert.ok(files >= UPLOADS && files <= UPLOADS + CLIENTS, `${files} files for ${UPLOADS} uploads`);
      const check = await runTackshare(['--data', path.join(work, 'check'), '--database', 'postgres',
        '--postgres', pg.conninfo, '--storage', storage, '--check'], { PGPASSWORD: pg.password });
      assert.equal(check.code, 0, check.output);
      console.log(`# stack: ${UPLOADS} uploads in ${seconds.toFixed(1)} s with a kill and a database restart; ` +
        `${failures.length} answers other than OK, tried again; ${files - UPLOADS} files of unanswered uploads`);
      console.log(`# ${check.output.trim().split('\n').pop()}`);
      agent.destroy();
      plainAgent.destroy();
    } finally {
      for (const cleanup of cleanups) await cleanup();
    }
  });
