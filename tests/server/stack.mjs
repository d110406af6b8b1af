// Helpers of the whole-stack test: a throwaway PostgreSQL server, nginx with the deployment's own
// configuration and a self-signed certificate, and HTTPS requests that check that certificate.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, chownSync, existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { tempDir } from './tackshare.mjs';

const run = promisify(execFile);
const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const AS_ROOT = process.getuid() === 0;

/** A port nobody listens on right now. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

/** Resolves once something accepts connections on the port, or rejects after `ms`. */
export async function waitForPort(port, ms = 15000) {
  const until = Date.now() + ms;
  for (;;) {
    const open = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1');
      s.once('connect', () => { s.destroy(); resolve(true); });
      s.once('error', () => resolve(false));
    });
    if (open) return;
    if (Date.now() > until) throw new Error(`nothing listens on port ${port}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function postgresBin() {
  const root = '/usr/lib/postgresql';
  const versions = existsSync(root) ? readdirSync(root).filter((v) => existsSync(path.join(root, v, 'bin', 'initdb'))) : [];
  if (versions.length === 0) throw new Error('PostgreSQL is not installed (Debian package postgresql)');
  versions.sort((a, b) => Number(b) - Number(a));
  return path.join(root, versions[0], 'bin');
}

/**
 * A PostgreSQL server of its own on a free loopback port, with a password-protected user "tackshare". It
 * refuses to run as root, so under root its folder belongs to the postgres user and it runs as that user.
 */
export async function startPostgres() {
  const bin = postgresBin();
  const dir = tempDir('tackshare-pg-');
  const data = path.join(dir, 'data');
  const password = randomBytes(18).toString('base64url');
  const pwfile = path.join(dir, 'password');
  writeFileSync(pwfile, `${password}\n`, { mode: 0o600 });
  if (AS_ROOT) {
    const uid = Number(execFileSync('id', ['-u', 'postgres']));
    const gid = Number(execFileSync('id', ['-g', 'postgres']));
    chownSync(dir, uid, gid);
    chownSync(pwfile, uid, gid);
  }
  chmodSync(dir, 0o700);
  const as = (program, args) => (AS_ROOT
    ? run('runuser', ['-u', 'postgres', '--', path.join(bin, program), ...args])
    : run(path.join(bin, program), args));
  await as('initdb', ['-D', data, '-U', 'tackshare', '--pwfile', pwfile, '--auth-local=trust',
    '--auth-host=scram-sha-256', '-E', 'UTF8', '--no-sync', '--no-instructions']);
  const port = await freePort();
  const options = `-p ${port} -k ${dir} -c listen_addresses=127.0.0.1 -c max_connections=200`;
  const pg = {
    port,
    password,
    conninfo: `host=127.0.0.1 port=${port} dbname=postgres user=tackshare`,
    log: () => (existsSync(path.join(dir, 'log')) ? readFileSync(path.join(dir, 'log'), 'utf8') : ''),
    start: () => as('pg_ctl', ['-D', data, '-l', path.join(dir, 'log'), '-o', options, '-w', '-t', '30', 'start']),
    stop: () => as('pg_ctl', ['-D', data, '-m', 'fast', '-w', '-t', '30', 'stop']),
    async destroy() {
      await pg.stop().catch(() => {});
      execFileSync('rm', ['-rf', dir]);
    },
  };
  await pg.start();
  return pg;
}

/** A self-signed certificate for 127.0.0.1 and localhost; resolves with the paths of it and its key. */
export async function selfSignedCertificate(dir) {
  const cert = path.join(dir, 'cert.pem');
  const key = path.join(dir, 'key.pem');
  await run('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=localhost',
    '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost']);
  return { cert, key };
}

/**
 * nginx with deploy/nginx/tackshare.conf in front of `instances` (ports on 127.0.0.1), in a folder of its
 * own; resolves once it accepts HTTPS connections.
 */
export async function startNginx({ instances, storage, play, cert, key, maxBody = '21m' }) {
  const dir = tempDir('tackshare-nginx-');
  const httpsPort = await freePort();
  const httpPort = await freePort();
  const site = execFileSync('bash', [path.join(REPO, 'deploy', 'render-nginx-conf.sh'),
    `INSTANCES=${instances.map((p) => `127.0.0.1:${p}`).join(' ')}`, `HTTPS_LISTEN=127.0.0.1:${httpsPort}`,
    `HTTP_LISTEN=127.0.0.1:${httpPort}`, 'SERVER_NAME=localhost', `CERTIFICATE=${cert}`, `CERTIFICATE_KEY=${key}`,
    `STORAGE=${storage}`, `PLAY=${play}`, `MAX_BODY=${maxBody}`], { encoding: 'utf8' });
  writeFileSync(path.join(dir, 'tackshare.conf'), site);
  // The main file is the test's own: its paths, no daemon. Under root the workers stay root, as the test's
  // temporary folders are its own (a real deployment gives nginx's user the group of tackshare's files).
  writeFileSync(path.join(dir, 'nginx.conf'), `${AS_ROOT ? 'user root;\n' : ''}worker_processes 4;
daemon off;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log warn;
events { worker_connections 4096; }
http {
  access_log ${dir}/access.log;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
  include ${dir}/tackshare.conf;
}
`);
  const proc = spawn('nginx', ['-p', dir, '-c', path.join(dir, 'nginx.conf')], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  proc.stderr.on('data', (d) => { log += d; });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  await Promise.race([waitForPort(httpsPort), exited.then(() => { throw new Error(`nginx exited:\n${log}`); })]);
  return {
    httpsPort,
    httpPort,
    url: `https://127.0.0.1:${httpsPort}`,
    errors: () => (existsSync(path.join(dir, 'error.log')) ? readFileSync(path.join(dir, 'error.log'), 'utf8') : ''),
    async stop() {
      proc.kill('SIGQUIT');
      await exited;
      execFileSync('rm', ['-rf', dir]);
    },
  };
}

/**
 * One request (HTTPS trusting only `ca`, or plain HTTP); resolves with the status, headers and body (a Buffer).
 */
export function httpsRequest(url, { method = 'GET', headers = {}, body, ca, agent } = {}) {
  return new Promise((resolve, reject) => {
    const req = (url.startsWith('https:') ? https : http).request(url, { method, headers, ca, agent, timeout: 30000 }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('timeout', () => req.destroy(new Error(`${method} ${url} timed out`)));
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}
