// SPDX-License-Identifier: MIT
// The service worker: the site from the cache of its version, so a second
// visit fetches almost nothing and the game starts offline. tools/web writes
// the version (a hash of every file of the site) into VERSION, so a new site
// is a new worker with a cache of its own: a page is always served files of
// one version, and the old cache goes once no page uses it.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'turncoat-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const res = await fetch('site.json', { cache: 'no-store' });
    const site = await res.clone().json();
    if (site.version !== VERSION) throw new Error('the site changed while it was installed');
    const cache = await caches.open(CACHE);
    await cache.put('site.json', res);
    // The page has put what it loaded already; the rest comes now.
    for (const name of ['./', ...Object.keys(site.files)]) {
      if (!(await cache.match(name))) await cache.add(name);
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('turncoat-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(req, { ignoreSearch: true });
    return hit || fetch(req);
  })());
});
