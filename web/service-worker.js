// service-worker.js: the game plays offline after its first load.
//
// The build writes BUILD (a digest of every file below) and FILES into this
// file (cmake/web_worker.cmake), so every build is a new worker with a cache
// of its own, "torvane-<BUILD>". A new worker caches the whole build before
// it counts as installed (one missing file and it is dropped: the old build
// stays); it takes over only when no page runs the old build (the page asks
// it to at start-up, before any file of the game is loaded), then deletes
// the caches of older builds. A page is thus always served one build whole,
// never a mix of two.
"use strict";

const BUILD = "@TORVANE_BUILD@";
const FILES = [@TORVANE_FILES@];
const CACHE = "torvane-" + BUILD;

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's HTTP cache: the server's files of this build.
    return cache.addAll(FILES.map(function (file) { return new Request(file, {cache: "reload"}); }));
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf("torvane-") === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page found this worker waiting while it starts: no game file is
// loaded yet, so the new build may take over now.
self.addEventListener("message", function (event) {
  if (event.data === "take over") self.skipWaiting();
});

// The build's own files from its cache (the page's address as index.html);
// anything else (the score board) from the network as usual.
self.addEventListener("fetch", function (event) {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (url.pathname.indexOf(scope.pathname) !== 0) return;
  const name = url.pathname.slice(scope.pathname.length) || "index.html";
  if (FILES.indexOf(name) < 0) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(name).then(function (hit) {
      return hit || fetch(request);
    });
  }));
});
