// Keeps the web instrument playable with no connection: installs every file of its build into one cache
// (of the two compiled engines only the one this browser runs) and answers the page's own requests from it first. The sharing server's pages (the upload, the share
// page, the reachability check) always go to the network.
const SCOPE = new URL('./', self.location).pathname;

// A file with a content hash in its name never changes: the browser's own cache may answer for it. Every
// other file is asked of the server again.
const HASHED = /\.[0-9a-f]{16}\.[a-z0-9]+$/;
const PRECACHE_BATCH = 6;
const PRECACHE_PER_SECOND = 25;

// The server may ask a busy client to slow down (429, 503): wait as long as it says, then ask again.
async function fetchPatiently(file) {
  for (let attempt = 0; ; attempt++) {
    const answer = await fetch(new Request(file, { cache: HASHED.test(file) ? 'default' : 'no-cache' }));
    if ((answer.status !== 429 && answer.status !== 503) || attempt === 8) return answer;
    const seconds = Number(answer.headers.get('Retry-After')) || 1;
    await new Promise((resolve) => setTimeout(resolve, Math.min(seconds, 10) * 1000));
  }
}

// Of the two compiled engines, the one this browser runs (the page's loader validates the same probe).
function filesToKeep() {
  const simd = typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_PROBE);
  const other = new Set(ENGINE_FILES[simd ? 'plain' : 'simd']);
  return PRECACHE.filter((file) => !other.has(file));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE_NAME);
    const files = filesToKeep();
    // A few at a time and at most PRECACHE_PER_SECOND a second, half the server's sustained limit for one
    // client: the page's own first requests have taken most of its burst, and a browser whose worker does
    // not share the page's cache (WebKit) asks the server for every file again.
    for (let i = 0; i < files.length; i += PRECACHE_BATCH) {
      const started = Date.now();
      await Promise.all(files.slice(i, i + PRECACHE_BATCH).map(async (file) => {
        const answer = await fetchPatiently(file);
        if (!answer.ok) throw new Error(`${file}: HTTP ${answer.status}`);
        await cache.put(file, answer);
      }));
      const rest = (PRECACHE_BATCH * 1000) / PRECACHE_PER_SECOND - (Date.now() - started);
      if (rest > 0 && i + PRECACHE_BATCH < files.length) await new Promise((resolve) => setTimeout(resolve, rest));
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('tackpiano-') && name !== CACHE_NAME) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(SCOPE)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE_NAME);
    const hit = await cache.match(event.request, { ignoreSearch: url.pathname === SCOPE });
    if (hit) return hit;
    return fetch(event.request);
  })());
});
