// ANGULON's service worker: the page, its script, its module and its icons
// kept in a cache named after the build, so that after one visit the page
// opens with no network. A new build's worker takes its own cache and drops
// the old ones. MIT licence, copyright The ANGULON Authors.
"use strict";
var CACHE = "angulon-@ANGULON_BUILD@";
var FILES = [@ANGULON_FILES@];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES);
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf("angulon-") === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page at any address (its query holds the run's settings) is
// index.html; the rest by name. What the cache lacks comes from the network.
self.addEventListener("fetch", function (event) {
  var url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  var scope = new URL(self.registration.scope);
  var name = url.pathname === scope.pathname ? "index.html" : url.pathname;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(name, { ignoreSearch: true });
  }).then(function (found) { return found || fetch(event.request); }));
});
