// Keeps the game's files for the next visit and for a reload without a network. scripts/web
// writes the list of files and the build's name below; a new build is a new cache, and the old
// one goes once the new one is complete.
'use strict';
const kBuild = 'dev';
const kFiles = ['./', 'index.html', 'page.js', 'siteworks.js', 'siteworks.wasm', 'siteworks.data'];
const kCache = 'siteworks-' + kBuild;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((c) => c.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('siteworks-') && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Kept files come from the cache (their names change with their content, and the page's own
// files with the build); anything else from the network. A page opened with a query (?debug)
// is the same page.
self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  const navigate = req.mode === 'navigate';
  event.respondWith(caches.open(kCache).then((c) =>
    c.match(req, { ignoreSearch: navigate }).then((hit) => hit || fetch(req).catch((e) => {
      if (navigate) return c.match('index.html');
      throw e;
    }))));
});
